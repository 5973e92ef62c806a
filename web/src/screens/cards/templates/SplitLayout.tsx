// "Editorial split": title panel on the left, a lead section and two more stacked on the right.
import type { CompositionProps } from './cardCss';

export function SplitLayout({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const [lead, ...others] = copy.sections.slice(0, 3);
  const rowRule = '2px solid ' + palette.foreground;
  return (
    <div data-card-layout="chips" style={{ height: '100%', display: 'grid', gridTemplateColumns: '44% 56%', overflow: 'hidden' }}>
      <div
        style={{
          display: 'flex',
          flexDirection: 'column',
          justifyContent: 'space-between',
          padding: '42px 42px 42px 0',
          borderRight: '2px solid ' + palette.foreground,
        }}
      >
        <div>
          <span
            style={{
              display: 'inline-block',
              padding: '7px 12px',
              background: palette.foreground,
              color: palette.background,
              fontSize: B - 7,
              fontWeight: 850,
            }}
          >
            FEATURE / 01
          </span>
          <h2 style={{ marginTop: 34, fontSize: T * 0.86, lineHeight: 1.12, fontWeight: 900, textWrap: 'balance' }}>{copy.title}</h2>
        </div>
        <div>
          <div style={{ width: 70, height: 8, background: palette.accent }} />
          {copy.subtitle && (
            <p style={{ marginTop: 22, color: palette.muted, fontSize: B, lineHeight: 1.45 }}>{copy.subtitle}</p>
          )}
        </div>
      </div>
      <div data-card-region="" style={{ minHeight: 0, display: 'grid', gridTemplateRows: '1.35fr repeat(2, 1fr)', paddingLeft: 34 }}>
        {lead && (
          <section
            data-card-section=""
            data-card-region=""
            style={{
              position: 'relative',
              display: 'flex',
              flexDirection: 'column',
              justifyContent: 'flex-end',
              padding: '40px 22px',
              background: palette.accent,
              color: palette.background,
              borderBottom: rowRule,
            }}
          >
            <span
              data-card-label=""
              style={{
                position: 'absolute',
                right: 20,
                top: 16,
                color: palette.background,
                fontSize: T * 1.35,
                lineHeight: 0.8,
                fontWeight: 950,
                opacity: 0.28,
              }}
            >
              01
            </span>
            <h3 style={{ fontSize: T * 0.58, lineHeight: 1.05, fontWeight: 900 }}>{lead.heading}</h3>
            <p style={{ maxWidth: '92%', marginTop: 12, fontSize: B, lineHeight: 1.45, opacity: 0.82 }}>{lead.body}</p>
          </section>
        )}
        {others.map((section, i) => (
          <section
            key={i}
            data-card-section=""
            data-card-region=""
            style={{
              display: 'flex',
              flexDirection: 'column',
              justifyContent: 'center',
              padding: '24px 22px',
              background: 'transparent',
              color: palette.foreground,
              borderBottom: rowRule,
            }}
          >
            <span data-card-label="" style={{ color: palette.accent, fontSize: B - 5, fontWeight: 950, lineHeight: 0.8 }}>
              {'0' + (i + 2)}
            </span>
            <h3 style={{ fontSize: B + 6, lineHeight: 1.05, fontWeight: 900 }}>{section.heading}</h3>
            <p style={{ maxWidth: '92%', marginTop: 12, fontSize: B - 2, lineHeight: 1.45, opacity: 0.82 }}>{section.body}</p>
          </section>
        ))}
      </div>
    </div>
  );
}
