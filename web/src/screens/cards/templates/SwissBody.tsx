// The Swiss composition: a thick rule over the title, numbered rows in one or two columns.
import { tint, type CompositionProps } from './cardCss';
import { NumberedRow } from './CardRows';

export function SwissBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const columns = copy.sections.length > 3 ? '1fr 1fr' : '1fr';
  return (
    <div data-card-style="swiss" style={{ height: '100%', display: 'grid', gridTemplateRows: 'auto 1fr', gap: 58 }}>
      <header style={{ borderTop: '12px solid ' + palette.accent, paddingTop: 22 }}>
        <h2 style={{ fontSize: T, lineHeight: 1.12, fontWeight: 900, letterSpacing: 0 }}>{copy.title}</h2>
        {copy.subtitle && (
          <p style={{ marginTop: 22, fontSize: B, lineHeight: 1.35, color: palette.muted }}>{copy.subtitle}</p>
        )}
      </header>
      <div
        data-card-sections=""
        style={{
          display: 'grid',
          gridTemplateColumns: columns,
          alignContent: 'start',
          gap: '0 42px',
          borderTop: '3px solid ' + palette.foreground,
        }}
      >
        {copy.sections.map((section, i) => (
          <NumberedRow
            key={i}
            index={i}
            section={section}
            palette={palette}
            look={{
              numberWidth: 52,
              numberSize: B - 4,
              gap: 16,
              padding: '24px 0',
              rule: '2px solid ' + tint(palette.foreground, '33'),
              heading: { fontSize: B + 5, lineHeight: 1.15 },
              bodySize: B,
              bodyLineHeight: 1.5,
            }}
          />
        ))}
      </div>
    </div>
  );
}
