// The cyberpunk composition: status bar, clipped title panel, neon-framed nodes.
import { tint, twoDigits, type CompositionProps } from './cardCss';

// Node colours alternate by position, whatever the palette: cyan for 1, 3, 5..., magenta otherwise.
export const CYBER_NEONS = ['#00E5FF', '#FF4FD8'] as const;

const spread = { display: 'flex', justifyContent: 'space-between', gap: 12 } as const;

export function CyberBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const columns = copy.sections.length > 2 ? '1fr 1fr' : '1fr';
  return (
    <div
      data-card-style="cyber"
      style={{ height: '100%', display: 'grid', gridTemplateRows: 'auto auto 1fr', gap: 30, padding: 8 }}
    >
      <div style={{ ...spread, color: palette.accent, fontSize: B - 7, letterSpacing: 3 }}>
        <span>CONTENT_CORE // ONLINE</span>
        <span>SYS.2077</span>
      </div>
      <header
        style={{
          borderLeft: '10px solid ' + palette.muted,
          padding: '18px 26px',
          background: tint(palette.accent, '12'),
          clipPath: 'polygon(0 0, 96% 0, 100% 24%, 100% 100%, 0 100%)',
        }}
      >
        <div style={{ color: palette.muted, fontSize: B - 5, letterSpacing: 2 }}>{'> LOAD_TITLE.exe'}</div>
        <h2
          style={{
            marginTop: 10,
            color: palette.foreground,
            textShadow: '3px 3px 0 ' + tint(palette.muted, '66'),
            fontSize: T,
            lineHeight: 1.12,
            fontWeight: 900,
            letterSpacing: 1,
          }}
        >
          {copy.title}
        </h2>
        {copy.subtitle && (
          <p style={{ marginTop: 15, color: palette.accent, fontSize: B }}>{'[ ' + copy.subtitle + ' ]'}</p>
        )}
      </header>
      <div data-card-sections="" style={{ display: 'grid', gridTemplateColumns: columns, alignContent: 'start', gap: 18 }}>
        {copy.sections.map((section, i) => {
          const neon = CYBER_NEONS[i % 2];
          return (
            <section
              key={i}
              data-card-section=""
              style={{
                padding: 22,
                color: '#E7F9FF',
                border: '2px solid ' + neon,
                background: '#080B14F2',
                boxShadow: '5px 5px 0 ' + tint(neon, '33'),
              }}
            >
              <div style={{ ...spread, color: neon, fontSize: B - 6 }}>
                <span>{'NODE_' + twoDigits(i + 1)}</span>
                <span>ACTIVE</span>
              </div>
              <h3 style={{ marginTop: 13, color: '#FFFFFF', fontSize: B + 5 }}>{section.heading}</h3>
              <p style={{ marginTop: 8, color: '#D7EAF0', fontSize: B - 1, lineHeight: 1.45 }}>{section.body}</p>
            </section>
          );
        })}
      </div>
    </div>
  );
}
