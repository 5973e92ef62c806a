// The wabi-sabi composition: a quiet right-aligned header, rows sharing the height on the left.
import type { CompositionProps } from './cardCss';
import { ClampedBody, crowdedRows, SharedHeightRows } from './CardRows';

export function WabiBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const count = copy.sections.length;
  const crowded = crowdedRows(count);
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
      <SharedHeightRows count={count} gap={crowded ? 14 : 24} marginTop={48} style={{ justifySelf: 'start' }}>
        {copy.sections.map((section, i) => (
          <section
            key={i}
            data-card-section=""
            style={{ display: 'grid', gridTemplateColumns: '30px minmax(0, 1fr)', gap: 18, overflow: 'hidden' }}
          >
            <span style={{ color: palette.accent, fontSize: B - 5 }}>{i + 1}</span>
            <div>
              <h3 style={{ fontSize: B + 4, lineHeight: 1.2, fontWeight: 500, letterSpacing: 3 }}>{section.heading}</h3>
              <ClampedBody text={section.body} palette={palette} fontSize={B} marginTop={7} crowded={crowded} />
            </div>
          </section>
        ))}
      </SharedHeightRows>
    </div>
  );
}
