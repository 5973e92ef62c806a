// The editorial composition (also used for unknown styles): accent bar, title, numbered rows.
import { tint, twoDigits, type CompositionProps } from './cardCss';

export function EditorialBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  return (
    <div data-card-style="editorial" style={{ height: '100%', display: 'grid', gridTemplateRows: 'auto 1fr', gap: 58 }}>
      <header style={{ maxWidth: '92%' }}>
        <div style={{ width: 72, height: 12, background: palette.accent, marginBottom: 42 }} />
        <h2 style={{ fontSize: T, lineHeight: 1.12, fontWeight: 850 }}>{copy.title}</h2>
        {copy.subtitle && (
          <p style={{ marginTop: 22, color: palette.muted, fontSize: B, lineHeight: 1.4 }}>{copy.subtitle}</p>
        )}
      </header>
      <div style={{ display: 'grid', alignContent: 'start', gap: 0, borderTop: '2px solid ' + palette.accent }}>
        {copy.sections.map((section, i) => (
          <section
            key={i}
            data-card-section=""
            style={{
              display: 'grid',
              gridTemplateColumns: '88px 1fr',
              gap: 22,
              padding: '26px 0',
              borderBottom: '1px solid ' + tint(palette.foreground, '26'),
            }}
          >
            <span style={{ color: palette.accent, fontSize: B }}>{twoDigits(i + 1)}</span>
            <div>
              <h3 style={{ fontSize: B + 6 }}>{section.heading}</h3>
              <p style={{ marginTop: 8, color: palette.muted, fontSize: B, lineHeight: 1.55 }}>{section.body}</p>
            </div>
          </section>
        ))}
      </div>
    </div>
  );
}
