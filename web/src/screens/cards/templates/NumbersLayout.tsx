// "Mega metric": a big figure from the card's text over the title, the first sections in a strip.
import { tint, twoDigits, type CompositionProps } from './cardCss';
import { extractNumbers } from './extractNumbers';

export function NumbersLayout({ copy, palette, titleFont: T, bodyFont: B }: CompositionProps) {
  const figures = extractNumbers(copy);
  const count = twoDigits(copy.sections.length);
  const strip = copy.sections.slice(0, 3);
  return (
    <div
      data-card-layout="numbers"
      style={{ height: '100%', display: 'grid', gridTemplateRows: 'auto minmax(0, 1fr) auto', overflow: 'hidden' }}
    >
      <div
        style={{
          display: 'flex',
          justifyContent: 'space-between',
          alignItems: 'center',
          paddingBottom: 20,
          borderBottom: '3px solid ' + palette.foreground,
          color: palette.muted,
          fontSize: B - 7,
          fontWeight: 800,
        }}
      >
        <span>{'KEY FIGURE / ' + count}</span>
        <span>QV—VISUAL</span>
      </div>
      <div
        data-card-region=""
        style={{
          minHeight: 0,
          position: 'relative',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          padding: '34px 0',
        }}
      >
        <div
          aria-hidden="true"
          style={{
            position: 'absolute',
            left: '-7%',
            top: '4%',
            width: '54%',
            aspectRatio: '1',
            borderRadius: '50%',
            background: palette.accent,
            opacity: 0.13,
          }}
        />
        <div style={{ position: 'relative', width: '100%', textAlign: 'center' }}>
          <div
            data-card-figure=""
            style={{
              color: palette.accent,
              fontSize: Math.min(260, T * 3.65),
              lineHeight: 0.72,
              fontWeight: 950,
              letterSpacing: 0,
            }}
          >
            {figures[0] ?? count}
          </div>
          <h2 style={{ maxWidth: '88%', margin: '38px auto 0', fontSize: T * 0.86, lineHeight: 1.12, fontWeight: 900, textWrap: 'balance' }}>
            {copy.title}
          </h2>
          {copy.subtitle && (
            <p style={{ maxWidth: '72%', margin: '20px auto 0', color: palette.muted, fontSize: B, lineHeight: 1.4 }}>
              {copy.subtitle}
            </p>
          )}
        </div>
      </div>
      <div
        data-card-strip=""
        style={{
          display: 'grid',
          gridTemplateColumns: 'repeat(' + Math.max(strip.length, 1) + ', 1fr)',
          borderTop: '3px solid ' + palette.foreground,
        }}
      >
        {strip.map((section, h) => (
          <section
            key={h}
            data-card-section=""
            style={{ padding: '22px 18px 4px', borderLeft: h === 0 ? 'none' : '1px solid ' + tint(palette.foreground, '55') }}
          >
            <span data-card-label="" style={{ display: 'block', color: palette.accent, fontSize: B + 7, lineHeight: 1 }}>
              {figures[h + 1] ?? '0' + (h + 1)}
            </span>
            <h3 style={{ marginTop: 12, fontSize: B - 1, lineHeight: 1.15 }}>{section.heading}</h3>
            <p style={{ marginTop: 8, color: palette.muted, fontSize: B - 6, lineHeight: 1.45 }}>{section.body}</p>
          </section>
        ))}
      </div>
    </div>
  );
}
