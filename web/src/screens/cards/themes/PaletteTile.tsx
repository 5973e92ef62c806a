// A miniature card in a palette's colours.
import type { CSSProperties } from 'react';
import type { CardPalette } from '../vocabulary';

const bar = (width: string | number, height: number, background: string, extra: CSSProperties = {}): CSSProperties => ({
  width,
  height,
  background,
  borderRadius: 2,
  ...extra,
});

export function PaletteTile({ palette }: { palette: CardPalette }) {
  return (
    <div
      aria-hidden="true"
      style={{
        position: 'absolute',
        inset: 0,
        padding: '13px 11px',
        background: palette.background,
        borderRadius: 'inherit',
        overflow: 'hidden',
        textAlign: 'left',
      }}
    >
      <div style={bar('68%', 7, palette.foreground, { marginBottom: 9 })} />
      <div
        style={{
          padding: '7px 6px',
          borderLeft: '4px solid ' + palette.accent,
          background: palette.accent + '20',
          borderRadius: 2,
          marginBottom: 9,
        }}
      >
        <div style={bar('88%', 4, palette.foreground, { opacity: 0.9, marginBottom: 5 })} />
        <div style={bar('62%', 3, palette.muted)} />
      </div>
      {['92%', '78%', '86%'].map((width, i) => (
        <div key={i} style={bar(width, 3, palette.muted, { opacity: 0.75, marginTop: i === 0 ? 0 : 5 })} />
      ))}
      <div style={bar(30, 8, palette.accent, { marginTop: 8 })} />
    </div>
  );
}
