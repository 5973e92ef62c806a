// The impressionist composition: a colour wash behind an italic header, staggered rows with dabs.
import { tint, type CompositionProps } from './cardCss';

export const IMPRESSIONIST_BLUE = '#7FA6B8';

export function ImpressionistBody({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const columns = copy.sections.length > 4 ? '1fr 1fr' : '1fr';
  return (
    <div
      data-card-style="impressionist"
      style={{ height: '100%', display: 'flex', flexDirection: 'column', padding: '36px 18px 12px' }}
    >
      <header style={{ width: '88%', padding: '38px 48px 32px', position: 'relative', isolation: 'isolate' }}>
        <div
          aria-hidden="true"
          style={{
            position: 'absolute',
            inset: '12px 4% 0 0',
            zIndex: -1,
            background: tint(palette.accent, '2e'),
            transform: 'rotate(-2deg)',
            borderRadius: '48% 42% 44% 38%',
          }}
        />
        <div style={{ color: palette.accent, fontSize: B - 4, fontStyle: 'italic' }}>Impressions · No. 01</div>
        <h2 style={{ marginTop: 14, fontSize: T, lineHeight: 1.12, fontWeight: 650, fontStyle: 'italic' }}>{copy.title}</h2>
        {copy.subtitle && <p style={{ marginTop: 17, color: palette.muted, fontSize: B }}>{copy.subtitle}</p>}
      </header>
      <div
        data-card-sections=""
        style={{
          display: 'grid',
          gridTemplateColumns: columns,
          alignContent: 'start',
          gap: '24px 52px',
          marginTop: 44,
          paddingLeft: '12%',
        }}
      >
        {copy.sections.map((section, i) => {
          const odd = i % 2 === 1;
          return (
            <section
              key={i}
              data-card-section=""
              style={{ position: 'relative', left: odd ? 28 : 0, padding: '12px 18px 18px 32px' }}
            >
              <div
                aria-hidden="true"
                style={{
                  position: 'absolute',
                  left: 0,
                  top: 6,
                  width: 18,
                  height: 42,
                  borderRadius: 999,
                  background: odd ? IMPRESSIONIST_BLUE : palette.accent,
                  opacity: 0.6,
                  transform: 'rotate(14deg)',
                }}
              />
              <h3 style={{ fontSize: B + 6, fontWeight: 650, fontStyle: 'italic' }}>{section.heading}</h3>
              <p style={{ marginTop: 8, color: palette.muted, fontSize: B, lineHeight: 1.6 }}>{section.body}</p>
            </section>
          );
        })}
      </div>
    </div>
  );
}
