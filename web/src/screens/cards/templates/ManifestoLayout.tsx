// "Manifesto": a quote mark and title, the first section as the core statement, the rest beside it.
import { tint, type CompositionProps } from './cardCss';

export function ManifestoLayout({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const [first, ...rest] = copy.sections;
  const rule = '1px solid ' + tint(palette.foreground, '55');
  return (
    <div data-card-layout="quote" style={{ height: '100%', display: 'grid', gridTemplateRows: 'auto minmax(0, 1fr)', overflow: 'hidden' }}>
      <header style={{ display: 'grid', gridTemplateColumns: '80px minmax(0, 1fr)', gap: 28, paddingBottom: 30 }}>
        <div
          style={{
            height: 80,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            background: palette.accent,
            color: palette.background,
            fontSize: B + 8,
            fontWeight: 950,
          }}
        >
          “
        </div>
        <div>
          <div style={{ color: palette.accent, fontSize: B - 6, fontWeight: 850 }}>THE MANIFESTO</div>
          <h2 style={{ marginTop: 8, fontSize: T * 0.7, lineHeight: 1.12, fontWeight: 900 }}>{copy.title}</h2>
        </div>
      </header>
      <div
        data-card-region=""
        style={{
          minHeight: 0,
          display: 'grid',
          gridTemplateColumns: 'minmax(0, 2fr) minmax(220px, 0.8fr)',
          borderTop: '3px solid ' + palette.foreground,
        }}
      >
        <div style={{ display: 'flex', flexDirection: 'column', justifyContent: 'center', padding: '42px 42px 42px 0' }}>
          <div style={{ color: palette.accent, fontSize: B - 5, fontWeight: 800 }}>01 / CORE STATEMENT</div>
          <p
            data-card-statement=""
            style={{ marginTop: 26, fontSize: T * 0.9, lineHeight: 1.08, fontWeight: 800, textWrap: 'balance' }}
          >
            {first ? first.body : copy.subtitle}
          </p>
          {first && <h3 style={{ marginTop: 28, color: palette.muted, fontSize: B + 2 }}>{first.heading}</h3>}
        </div>
        <div data-card-rest="" style={{ display: 'grid', alignContent: 'end', borderLeft: rule }}>
          {rest.slice(0, 4).map((section, f) => (
            <section key={f} data-card-section="" style={{ padding: '20px 0 20px 24px', borderTop: rule }}>
              <div data-card-label="" style={{ color: palette.accent, fontSize: B - 7, fontWeight: 800 }}>
                {'0' + (f + 2)}
              </div>
              <h3 style={{ marginTop: 7, fontSize: B, lineHeight: 1.2 }}>{section.heading}</h3>
              <p style={{ marginTop: 6, color: palette.muted, fontSize: B - 6, lineHeight: 1.4 }}>{section.body}</p>
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
