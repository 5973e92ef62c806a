// The Bauhaus composition: bar and upper-case title, subtitle in a blue box, solid colour tiles.
import type { CompositionProps } from './cardCss';

// Tile colours go by position, whatever the palette: black, red, yellow, black...
export const BAUHAUS_TILES: readonly { background: string; color: string }[] = [
  { background: '#171717', color: '#FFFFFF' },
  { background: '#C9362B', color: '#FFFFFF' },
  { background: '#E7B928', color: '#171717' },
];

export const BAUHAUS_BLUE = '#2457A6';

export function BauhausBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  return (
    <div data-card-style="bauhaus" style={{ height: '100%', display: 'grid', gridTemplateRows: 'auto 1fr', gap: 48 }}>
      <header style={{ display: 'grid', gridTemplateColumns: '3fr 1fr', alignItems: 'end', gap: 28, paddingTop: 42 }}>
        <div>
          <div style={{ width: 96, height: 18, background: palette.accent, marginBottom: 24 }} />
          <h2 style={{ fontSize: T + 4, lineHeight: 1.12, fontWeight: 950, textTransform: 'uppercase' }}>{copy.title}</h2>
        </div>
        {copy.subtitle && (
          <p
            data-card-subtitle=""
            style={{ padding: 18, background: BAUHAUS_BLUE, color: '#fff', fontSize: B - 2, lineHeight: 1.35, fontWeight: 700 }}
          >
            {copy.subtitle}
          </p>
        )}
      </header>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(2, 1fr)', alignContent: 'start', gap: 22 }}>
        {copy.sections.map((section, i) => {
          const tile = BAUHAUS_TILES[i % BAUHAUS_TILES.length];
          return (
            <section
              key={i}
              data-card-section=""
              style={{
                minHeight: 164,
                padding: 24,
                display: 'grid',
                gridTemplateColumns: 'auto 1fr',
                gap: 18,
                background: tile.background,
                color: tile.color,
              }}
            >
              <span style={{ fontSize: T * 0.62, lineHeight: 0.8 }}>{i + 1}</span>
              <div>
                <h3 style={{ color: tile.color, fontSize: B + 5, lineHeight: 1.05 }}>{section.heading}</h3>
                <p style={{ marginTop: 12, color: tile.color, fontSize: B - 1, lineHeight: 1.4, opacity: 0.88 }}>
                  {section.body}
                </p>
              </div>
            </section>
          );
        })}
      </div>
    </div>
  );
}
