// Ornaments drawn behind a card's picture and text, placed against the frame's outer edges.
import type { CSSProperties } from 'react';
import type { CardPalette } from '../vocabulary';
import { tint } from './cardCss';
import { BAUHAUS_BLUE } from './BauhausBody';
import { IMPRESSIONIST_BLUE } from './ImpressionistBody';

type Piece = { name: string; style: CSSProperties; text?: string };

function pieces(style: string, p: CardPalette): Piece[] {
  switch (style) {
    case 'chinese':
      return [
        { name: 'frame', style: { inset: 34, border: '2px solid ' + tint(p.accent, '66'), pointerEvents: 'none' } },
        {
          name: 'seal',
          text: '雅',
          style: {
            right: 52,
            top: 48,
            width: 52,
            height: 52,
            border: '3px double ' + p.accent,
            color: p.accent,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
            fontSize: 22,
            fontWeight: 800,
          },
        },
      ];
    case 'bauhaus':
      return [
        { name: 'block', style: { right: 0, top: 0, width: '23%', height: '12%', background: BAUHAUS_BLUE } },
        {
          name: 'circle',
          style: {
            right: '10%',
            top: '7%',
            width: 82,
            height: 82,
            borderRadius: '50%',
            background: '#E7B928',
            border: '8px solid ' + p.foreground,
          },
        },
        { name: 'bar', style: { left: 0, bottom: '12%', width: 26, height: '28%', background: p.accent } },
      ];
    case 'wabi':
      return [
        { name: 'line', style: { left: 0, top: '18%', width: '31%', height: 1, background: tint(p.accent, '80') } },
        {
          name: 'corner',
          style: {
            right: '7%',
            bottom: '8%',
            width: 110,
            height: 48,
            borderRight: '2px solid ' + tint(p.accent, '88'),
            borderBottom: '2px solid ' + tint(p.accent, '88'),
          },
        },
      ];
    case 'cyber':
      return [
        {
          name: 'frame',
          style: {
            inset: 18,
            border: '2px solid ' + p.accent,
            boxShadow: 'inset 0 0 22px ' + tint(p.accent, '22'),
            pointerEvents: 'none',
          },
        },
        {
          name: 'grid',
          style: {
            inset: 0,
            opacity: 0.1,
            backgroundImage:
              'linear-gradient(' + p.accent + ' 1px, transparent 1px), linear-gradient(90deg, ' + p.accent + ' 1px, transparent 1px)',
            backgroundSize: '42px 42px',
            pointerEvents: 'none',
          },
        },
        { name: 'label', text: 'QV//2077', style: { right: 34, top: 26, color: p.muted, fontSize: 18, letterSpacing: 2 } },
      ];
    case 'impressionist':
      return [
        {
          name: 'stroke',
          style: {
            right: 0,
            top: '9%',
            width: '38%',
            height: '11%',
            background: IMPRESSIONIST_BLUE,
            opacity: 0.34,
            transform: 'skewY(-4deg)',
          },
        },
        {
          name: 'stroke',
          style: {
            left: 0,
            bottom: '10%',
            width: '44%',
            height: '8%',
            background: '#E2B45A',
            opacity: 0.32,
            transform: 'skewY(3deg)',
          },
        },
      ];
    default:
      return [];
  }
}

/** The ornaments of a style; editorial, swiss and unknown styles have none. */
export function CardDecorations({ style, palette }: { style: string; palette: CardPalette }) {
  return (
    <>
      {pieces(style, palette).map((piece, i) => (
        <div key={i} aria-hidden="true" data-card-decoration={piece.name} style={{ position: 'absolute', ...piece.style }}>
          {piece.text}
        </div>
      ))}
    </>
  );
}
