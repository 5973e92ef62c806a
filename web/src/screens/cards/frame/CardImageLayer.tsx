// The picture of a card in the floating, background and parchment modes. Only pictures that
// are data URLs are drawn: a stored reference still being loaded shows nothing.
import { useState, type CSSProperties, type PointerEvent as ReactPointerEvent } from 'react';
import type { CardImage, CardPalette } from '../vocabulary';
import { followPointer } from '../followPointer';
import { dragPosition } from '../pictures';
import { floatingShadowStyle, PICTURE_BORDER } from './pictureShadow';

export const isDrawablePicture = (src: string): boolean => src.startsWith('data:') || src.startsWith('blob:');

/**
 * Card pictures are decoded when they are drawn. The web view may decode a large picture after
 * the drawing that asked for it, and the PNG export draws a copy of the frame once, as an SVG
 * image into a canvas: a picture decoded late is missing from that one drawing.
 */
export const PICTURE_DECODING = 'sync';

export interface CardImageLayerProps {
  image: CardImage;
  palette: CardPalette;
  /** Given only for the active card; a drag writes the new centre through it. */
  onMove?: (x: number, y: number) => void;
  /** The card frame, whose on-screen rectangle the drag measures against. */
  frameRef?: React.RefObject<HTMLElement>;
  /** The card's canvas size, which the picture's width and greatest height are shares of. */
  frameWidth: number;
  frameHeight: number;
}

/** In percent of the card's height. */
const FLOATING_MAX_HEIGHT = 42;

/** The floating picture, over the text, with a border and a soft shadow; it can be dragged. */
function FloatingPicture({ image, palette, onMove, frameRef, frameWidth, frameHeight }: CardImageLayerProps) {
  // The picture's own proportion, once it has loaded: its box's height follows from it.
  const [loaded, setLoaded] = useState<{ src: string; proportion: number } | null>(null);
  const proportion = loaded?.src === image.src ? loaded.proportion : null;
  const width = (image.size / 100) * frameWidth;
  const inner = width - 2 * PICTURE_BORDER;
  const height = proportion === null ? null : Math.min(inner * proportion + 2 * PICTURE_BORDER, (FLOATING_MAX_HEIGHT / 100) * frameHeight);
  const startDrag = (event: ReactPointerEvent<HTMLImageElement>) => {
    if (!onMove) return;
    event.preventDefault();
    event.stopPropagation();
    followPointer((e) => {
      const frame = frameRef?.current;
      if (!frame) return;
      const p = dragPosition(e.clientX, e.clientY, frame.getBoundingClientRect());
      onMove(p.x, p.y);
    });
  };
  return (
    <img
      src={image.src}
      alt=""
      draggable={false}
      decoding={PICTURE_DECODING}
      data-card-picture="floating"
      onPointerDown={startDrag}
      onClick={(e) => onMove && e.stopPropagation()}
      onLoad={(e) => {
        const { naturalWidth, naturalHeight } = e.currentTarget;
        if (naturalWidth > 0) setLoaded({ src: e.currentTarget.getAttribute('src') ?? '', proportion: naturalHeight / naturalWidth });
      }}
      style={{
        ...CENTRED(image.x ?? 72, image.y ?? 22),
        zIndex: 3,
        width: image.size + '%',
        maxHeight: FLOATING_MAX_HEIGHT + '%',
        objectFit: 'cover',
        opacity: image.opacity,
        ...floatingShadowStyle(palette.foreground + '2e', width, height),
        touchAction: 'none',
        userSelect: 'none',
        cursor: onMove ? 'grab' : undefined,
      }}
    />
  );
}

const CENTRED = (x: number, y: number): CSSProperties => ({
  position: 'absolute',
  left: x + '%',
  top: y + '%',
  transform: 'translate(-50%, -50%)',
});

export function CardImageLayer({ image, palette, onMove, frameRef, frameWidth, frameHeight }: CardImageLayerProps) {
  if (!isDrawablePicture(image.src) || image.mode === 'end') return null;
  const x = image.x ?? 72;
  const y = image.y ?? 22;

  if (image.mode === 'floating') {
    return <FloatingPicture image={image} palette={palette} onMove={onMove} frameRef={frameRef} frameWidth={frameWidth} frameHeight={frameHeight} />;
  }

  const parchment = image.mode === 'parchment';
  return (
    <div style={{ position: 'absolute', inset: 0, zIndex: 0, pointerEvents: 'none', overflow: 'hidden' }}>
      <img
        src={image.src}
        alt=""
        draggable={false}
        decoding={PICTURE_DECODING}
        data-card-picture={image.mode}
        style={{
          ...CENTRED(x, y),
          width: image.size + '%',
          maxWidth: 'none',
          height: 'auto',
          objectFit: 'contain',
          objectPosition: x + '% ' + y + '%',
          opacity: image.opacity,
          filter: parchment ? 'sepia(0.82) saturate(0.62) contrast(1.08)' : undefined,
          mixBlendMode: parchment ? 'multiply' : undefined,
        }}
      />
      <div
        style={{
          position: 'absolute',
          inset: 0,
          background: parchment ? '#d7b878' : palette.background,
          opacity: parchment ? 0.2 : 0.22,
          mixBlendMode: parchment ? 'color' : undefined,
        }}
      />
    </div>
  );
}
