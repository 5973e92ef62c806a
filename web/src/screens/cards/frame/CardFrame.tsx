// One card at its full canvas size: decorations, picture, body and footer. The preview only
// scales it, so preview and export share this one layout.
import { forwardRef, memo, useImperativeHandle, useLayoutEffect, useRef, type CSSProperties } from 'react';
import { CardDecorations, CardStyleBody, showsStyleComposition } from '../templates';
import type { CardCopy, CardImage, CardPalette, CardStyleDef } from '../vocabulary';
import { CardImageLayer, isDrawablePicture, PICTURE_DECODING } from './CardImageLayer';
import { FIT_STEPS, useFittedStep } from './fitting';

export interface CardLook {
  style: CardStyleDef;
  emphasisMode: string;
  palette: CardPalette;
  width: number;
  height: number;
  titleFont: number;
  bodyFont: number;
  hasFooter: boolean;
}

export interface CardFrameProps {
  look: CardLook;
  copy: CardCopy;
  image?: CardImage;
  /** 0-based position and card count for the footer; no footer without them. */
  index?: number;
  count?: number;
  scale: number;
  onMoveImage?: (x: number, y: number) => void;
  /**
   * Told whether the card's text does not fit even at the smallest step, whenever that changes;
   * `tooWide` names the word too wide for its line when that is the reason.
   */
  onTooFull?: (tooFull: boolean, tooWide?: string) => void;
  style?: CSSProperties;
}

const two = (n: number): string => String(n).padStart(2, '0');

function EndPicture({ image, palette, height }: { image: CardImage; palette: CardPalette; height: number }) {
  return (
    <div style={{ flex: '0 0 auto', display: 'flex', justifyContent: 'center', paddingTop: image.y ?? 30 }}>
      <img
        src={image.src}
        alt=""
        draggable={false}
        decoding={PICTURE_DECODING}
        data-card-picture="end"
        style={{
          width: image.size + '%',
          maxHeight: height * 0.26,
          objectFit: 'cover',
          // A relative left in percent is measured against the column, not the picture.
          position: 'relative',
          left: (image.x ?? 50) - 50 + '%',
          opacity: image.opacity,
          border: '2px solid ' + palette.foreground + '24',
        }}
      />
    </div>
  );
}

// Typing in the manual form changes one card; the other frames of the set keep their props and
// are not drawn again.
export const CardFrame = memo(
  forwardRef<HTMLDivElement, CardFrameProps>(function CardFrame(
  { look, copy, image, index, count, scale, onMoveImage, onTooFull, style },
  ref,
) {
  const frame = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  useImperativeHandle(ref, () => frame.current as HTMLDivElement);
  const { palette } = look;
  const decorated = showsStyleComposition(look.emphasisMode);
  const picture = image && isDrawablePicture(image.src) ? image : undefined;
  const footer = look.hasFooter && index !== undefined && count !== undefined;
  const fit = useFittedStep(body, [look, copy, picture?.mode === 'end' ? picture : undefined, footer]);
  const told = useRef<{ tooFull: boolean; tooWide?: string } | undefined>(undefined);
  useLayoutEffect(() => {
    if (told.current?.tooFull === fit.tooFull && told.current.tooWide === fit.tooWide) return;
    told.current = { tooFull: fit.tooFull, tooWide: fit.tooWide };
    onTooFull?.(fit.tooFull, fit.tooWide);
  });
  return (
    <div
      ref={frame}
      data-card-frame=""
      data-card-too-full={fit.tooFull ? 'true' : undefined}
      style={{
        position: 'relative',
        width: look.width,
        height: look.height,
        overflow: 'hidden',
        boxSizing: 'border-box',
        background: palette.background,
        color: palette.foreground,
        padding: look.style.padding,
        fontFamily: look.style.fontFamily,
        transform: `scale(${scale})`,
        transformOrigin: 'top left',
        ...style,
      }}
    >
      {decorated && <CardDecorations style={look.style.id} palette={palette} />}
      {picture && (
        <CardImageLayer image={picture} palette={palette} onMove={onMoveImage} frameRef={frame} frameWidth={look.width} frameHeight={look.height} />
      )}
      <div style={{ position: 'relative', zIndex: 1, height: '100%', display: 'flex', flexDirection: 'column' }}>
        <div ref={body} data-card-body-box="" style={{ flex: '1 1 auto', minHeight: 0 }}>
          {/* A word or link wider than its line breaks where it would overflow; other text wraps as before. */}
          <div style={{ height: '100%', zoom: fit.step > 0 ? FIT_STEPS[fit.step] : undefined, overflowWrap: 'anywhere' }}>
            <CardStyleBody
              style={look.style.id}
              copy={copy}
              palette={palette}
              titleFont={look.titleFont}
              bodyFont={look.bodyFont}
              emphasisMode={look.emphasisMode}
            />
          </div>
        </div>
        {picture?.mode === 'end' && <EndPicture image={picture} palette={palette} height={look.height} />}
        {footer && (
          <div
            data-card-footer=""
            style={{
              marginTop: 'auto',
              paddingTop: 36,
              borderTop: '2px solid ' + palette.foreground + '22',
              display: 'flex',
              justifyContent: 'space-between',
              gap: 24,
              fontSize: 22,
              color: palette.muted,
              flex: '0 0 auto',
            }}
          >
            <span>{two(index + 1) + ' / ' + two(count)}</span>
            {copy.footer !== '' && <span>{copy.footer}</span>}
          </div>
        )}
      </div>
    </div>
  );
}),
);
