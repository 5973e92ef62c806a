// "Brutalist": heavy borders and a hard shadow, the headline block beside up to four sections.
import { twoDigits, type CompositionProps } from './cardCss';

export function BrutalistLayout({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const [first, ...rest] = copy.sections;
  const listed = (rest.length > 0 ? rest : copy.sections).slice(0, 4);
  const rows = Math.min(4, rest.length) || 1;
  const heavy = (width: number) => width + 'px solid ' + palette.foreground;
  return (
    <div
      data-card-layout="contrast"
      style={{
        height: '100%',
        display: 'grid',
        gridTemplateRows: 'auto 1fr auto',
        border: heavy(5),
        boxShadow: '18px 18px 0 ' + palette.accent,
        overflow: 'hidden',
      }}
    >
      <div
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          padding: '16px 22px',
          background: palette.foreground,
          color: palette.background,
          fontSize: B - 5,
          fontWeight: 900,
        }}
      >
        <span>IMPORTANT CONTENT</span>
        <span>{'#' + twoDigits(copy.sections.length)}</span>
      </div>
      <div data-card-region="" style={{ minHeight: 0, display: 'grid', gridTemplateColumns: 'minmax(0, 1.45fr) minmax(0, 1fr)' }}>
        <div
          style={{
            display: 'flex',
            flexDirection: 'column',
            justifyContent: 'space-between',
            padding: 34,
            background: palette.accent,
            color: palette.background,
            borderRight: heavy(5),
          }}
        >
          <div style={{ fontSize: B - 4, fontWeight: 950 }}>01 / HEADLINE</div>
          <h2
            style={{
              position: 'relative',
              zIndex: 1,
              fontSize: T * 0.94,
              lineHeight: 1.12,
              fontWeight: 950,
              textTransform: 'uppercase',
              textWrap: 'balance',
            }}
          >
            {copy.title}
          </h2>
          <p data-card-statement="" style={{ fontSize: B, lineHeight: 1.35, fontWeight: 750 }}>
            {first ? first.body : copy.subtitle}
          </p>
        </div>
        <div data-card-rest="" style={{ minHeight: 0, display: 'grid', gridTemplateRows: 'repeat(' + rows + ', 1fr)' }}>
          {listed.map((section, f) => (
            <section
              key={f}
              data-card-section=""
              data-card-region=""
              style={{
                display: 'grid',
                gridTemplateColumns: '58px 1fr',
                gap: 12,
                alignItems: 'center',
                padding: 18,
                borderBottom: f < 3 ? heavy(3) : 'none',
              }}
            >
              <span data-card-label="" style={{ color: palette.accent, fontSize: B + 8, lineHeight: 1 }}>
                {'0' + (f + 2)}
              </span>
              <div>
                <h3 style={{ fontSize: B + 2, lineHeight: 1.05, fontWeight: 950 }}>{section.heading}</h3>
                <p style={{ marginTop: 6, color: palette.muted, fontSize: B - 6, lineHeight: 1.35 }}>{section.body}</p>
              </div>
            </section>
          ))}
        </div>
      </div>
      <div style={{ padding: '14px 22px', borderTop: heavy(5), fontSize: B - 6, fontWeight: 850 }}>
        {copy.subtitle || 'READ / THINK / CREATE'}
      </div>
    </div>
  );
}
