// The Chinese classical composition: centred kicker and title, rows sharing the height, each led
// by the heading's first character in a square.
import { firstCharacter, tint, type CompositionProps } from './cardCss';
import { ClampedBody, crowdedRows, SharedHeightRows } from './CardRows';

export function ChineseBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const count = copy.sections.length;
  const crowded = crowdedRows(count);
  return (
    <div
      data-card-style="chinese"
      style={{
        height: '100%',
        minHeight: 0,
        display: 'grid',
        gridTemplateRows: 'auto minmax(0, 1fr)',
        justifyItems: 'center',
        textAlign: 'center',
        padding: '24px 8px 4px',
        overflow: 'hidden',
      }}
    >
      <header style={{ width: '100%' }}>
        <div style={{ color: palette.accent, fontSize: B - 4, letterSpacing: 12 }}>拾光 · 随笔</div>
        <div style={{ width: 1, height: 42, background: palette.accent, margin: '16px auto' }} />
        <h2
          style={{
            width: '94%',
            margin: '0 auto',
            fontSize: T,
            lineHeight: 1.12,
            fontWeight: 650,
            letterSpacing: 6,
            textWrap: 'balance',
          }}
        >
          {copy.title}
        </h2>
        {copy.subtitle && (
          <p
            style={{
              marginTop: 12,
              color: palette.muted,
              fontSize: B,
              lineHeight: 1.35,
              letterSpacing: 3,
              textWrap: 'balance',
            }}
          >
            {copy.subtitle}
          </p>
        )}
      </header>
      <SharedHeightRows count={count} gap={crowded ? 12 : 20} marginTop={34}>
        {copy.sections.map((section, i) => (
          <section
            key={i}
            data-card-section=""
            style={{
              textAlign: 'left',
              display: 'grid',
              gridTemplateColumns: '56px minmax(0, 1fr)',
              alignItems: 'start',
              gap: 18,
              overflow: 'hidden',
            }}
          >
            <div
              style={{
                width: 48,
                height: 48,
                border: '2px solid ' + palette.accent,
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
                color: palette.accent,
                fontSize: B - 2,
              }}
            >
              {firstCharacter(section.heading)}
            </div>
            <div style={{ borderBottom: '1px solid ' + tint(palette.accent, '55'), paddingBottom: 12 }}>
              <h3 style={{ fontSize: B + 5, lineHeight: 1.2, fontWeight: 650, letterSpacing: 3 }}>{section.heading}</h3>
              <ClampedBody text={section.body} palette={palette} fontSize={B} marginTop={6} crowded={crowded} />
            </div>
          </section>
        ))}
      </SharedHeightRows>
    </div>
  );
}
