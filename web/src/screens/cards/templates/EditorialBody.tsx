// The editorial composition (also used for unknown styles): accent bar, title, numbered rows.
import { tint, type CompositionProps } from './cardCss';
import { NumberedRow } from './CardRows';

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
          <NumberedRow
            key={i}
            index={i}
            section={section}
            palette={palette}
            look={{
              numberWidth: 88,
              numberSize: B,
              gap: 22,
              padding: '26px 0',
              rule: '1px solid ' + tint(palette.foreground, '26'),
              heading: { fontSize: B + 6 },
              bodySize: B,
              bodyLineHeight: 1.55,
            }}
          />
        ))}
      </div>
    </div>
  );
}
