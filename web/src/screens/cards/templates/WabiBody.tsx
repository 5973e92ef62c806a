// The wabi-sabi composition: a quiet right-aligned header, rows sharing the height on the left.
import { lineClamp, type CompositionProps } from './cardCss';

export function WabiBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const count = copy.sections.length;
  const crowded = count >= 5;
  return (
    <div
      data-card-style="wabi"
      style={{
        height: '100%',
        display: 'grid',
        gridTemplateRows: 'auto minmax(0, 1fr)',
        padding: '36px 8px 8px',
        overflow: 'hidden',
      }}
    >
      <header style={{ width: '88%', justifySelf: 'end', textAlign: 'right' }}>
        <div style={{ color: palette.accent, fontSize: B - 5, letterSpacing: 5 }}>静けさ · 余白</div>
        <h2 style={{ marginTop: 22, fontSize: T, lineHeight: 1.12, fontWeight: 500, letterSpacing: 4, textWrap: 'balance' }}>
          {copy.title}
        </h2>
        {copy.subtitle && (
          <p style={{ marginTop: 12, color: palette.muted, fontSize: B, lineHeight: 1.45, textWrap: 'balance' }}>
            {copy.subtitle}
          </p>
        )}
      </header>
      <div
        data-card-sections=""
        style={{
          width: '88%',
          justifySelf: 'start',
          alignSelf: 'stretch',
          display: 'grid',
          gridTemplateRows: 'repeat(' + Math.max(count, 1) + ', minmax(0, 1fr))',
          gap: crowded ? 14 : 24,
          marginTop: 48,
          overflow: 'hidden',
        }}
      >
        {copy.sections.map((section, i) => (
          <section
            key={i}
            data-card-section=""
            style={{ display: 'grid', gridTemplateColumns: '30px minmax(0, 1fr)', gap: 18, overflow: 'hidden' }}
          >
            <span style={{ color: palette.accent, fontSize: B - 5 }}>{i + 1}</span>
            <div>
              <h3 style={{ fontSize: B + 4, lineHeight: 1.2, fontWeight: 500, letterSpacing: 3 }}>{section.heading}</h3>
              <p
                data-card-body=""
                style={{ marginTop: 7, color: palette.muted, fontSize: B, lineHeight: 1.55, ...lineClamp(crowded ? 2 : 3) }}
              >
                {section.body}
              </p>
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
