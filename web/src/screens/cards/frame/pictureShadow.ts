// The floating picture's soft shadow ("0 20px 48px" black at 28 %) and its 3 px border, drawn as
// a nine-slice border image of the picture itself. The web view blurs a CSS box shadow afresh
// when it first draws one, and the PNG export draws a copy of the card once: that first blur
// cost the export over a second. A border image is a plain picture to draw. Its corners are
// worked out here once, pixel by pixel, as the exact blur of a rectangle's edge; its edges
// stretch, as a long shadow edge is the same all along.
import type { CSSProperties } from 'react';

/** Gaussian deviation of a CSS blur radius of 48 px (half the radius). */
const SIGMA = 24;
const OFFSET_Y = 20;
const ALPHA = 0.28;
export const PICTURE_BORDER = 3;
/** How far the shadow reaches past its rectangle: three deviations, where it is below 0.2 %. */
const REACH = 3 * SIGMA;
/** How far into its rectangle the shadow still rises; past it, it is within 0.7 % of its full strength. */
const DEPTH = 60;
/** A corner of the nine-slice: from the outer edge of the shadow to that depth. */
const CORNER = REACH + DEPTH;
/** The patch: two corners and one pixel that stretches. */
export const PATCH_SIZE = 2 * CORNER + 1;

/** The CSS that draws the shadow and border as a box shadow; also what the patch must equal. */
export const SHADOW_AS_BOX_SHADOW = '0 20px 48px rgba(0, 0, 0, 0.28)';

// Abramowitz and Stegun 7.1.26: |error| < 1.5e-7.
function erf(x: number): number {
  const s = Math.sign(x);
  const a = Math.abs(x);
  const t = 1 / (1 + 0.3275911 * a);
  const poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
  return s * (1 - poly * Math.exp(-a * a));
}

/** The share of a blurred half-plane's strength at distance d inside its edge (negative: outside). */
const edge = (d: number): number => 0.5 * (1 + erf(d / (SIGMA * Math.SQRT2)));

/** The strength of the shadow along one axis of the patch, per pixel; the middle pixel is full. */
function profile(): Float64Array {
  const p = new Float64Array(PATCH_SIZE);
  for (let i = 0; i < PATCH_SIZE; i++) {
    if (i === CORNER) p[i] = 1;
    else if (i < CORNER) p[i] = edge(i + 0.5 - REACH);
    else p[i] = edge(PATCH_SIZE - REACH - (i + 0.5));
  }
  return p;
}

/**
 * The shadow's alpha in the patch, row by row (0-255). The patch stands for a shadow rectangle
 * that begins REACH in from each side; the picture sits OFFSET_Y above it, and under the picture
 * there is no shadow (a box shadow is drawn outside its box only).
 */
export function shadowPatchAlpha(): Uint8ClampedArray {
  const p = profile();
  const out = new Uint8ClampedArray(PATCH_SIZE * PATCH_SIZE);
  const top = REACH - OFFSET_Y;
  const bottom = PATCH_SIZE - REACH - OFFSET_Y;
  for (let y = 0; y < PATCH_SIZE; y++) {
    for (let x = 0; x < PATCH_SIZE; x++) {
      const underPicture = x >= REACH && x < PATCH_SIZE - REACH && y >= top && y < bottom;
      out[y * PATCH_SIZE + x] = underPicture ? 0 : Math.round(255 * ALPHA * p[x] * p[y]);
    }
  }
  return out;
}

function drawPatch(border: string): string | null {
  if (typeof document === 'undefined') return null;
  const canvas = document.createElement('canvas');
  canvas.width = PATCH_SIZE;
  canvas.height = PATCH_SIZE;
  let ctx: CanvasRenderingContext2D | null;
  try {
    ctx = canvas.getContext('2d');
  } catch {
    return null;
  }
  if (!ctx) return null;
  const alpha = shadowPatchAlpha();
  const pixels = ctx.createImageData(PATCH_SIZE, PATCH_SIZE);
  for (let i = 0; i < alpha.length; i++) pixels.data[i * 4 + 3] = alpha[i];
  ctx.putImageData(pixels, 0, 0);
  // The border lies on the picture's edge, where there is no shadow.
  const left = REACH;
  const top = REACH - OFFSET_Y;
  const size = PATCH_SIZE - 2 * REACH;
  ctx.fillStyle = border;
  ctx.fillRect(left, top, size, PICTURE_BORDER);
  ctx.fillRect(left, top + size - PICTURE_BORDER, size, PICTURE_BORDER);
  ctx.fillRect(left, top + PICTURE_BORDER, PICTURE_BORDER, size - 2 * PICTURE_BORDER);
  ctx.fillRect(left + size - PICTURE_BORDER, top + PICTURE_BORDER, PICTURE_BORDER, size - 2 * PICTURE_BORDER);
  return canvas.toDataURL('image/png');
}

/** The nine-slice style by border colour; null where the page cannot draw the patch. */
const patched = new Map<string, CSSProperties | null>();

/** The smallest picture box, each way, whose shadow the patch draws: its corners must not meet. */
export const PATCH_MIN_BOX = 2 * DEPTH;

/**
 * The style that gives a picture with a 3 px border of colour `border` the floating shadow: a
 * border image reaching past the picture as far as the shadow does. For a box of `width` ×
 * `height` canvas pixels smaller than the patch allows, or of a height not known yet, or where
 * the page cannot draw the patch, the box shadow itself.
 */
export function floatingShadowStyle(border: string, width: number, height: number | null): CSSProperties {
  // Longhands: the border shorthand would reset the border image whenever the colour changes.
  const frame: CSSProperties = { borderWidth: PICTURE_BORDER, borderStyle: 'solid', borderColor: border };
  if (height === null || width < PATCH_MIN_BOX || height < PATCH_MIN_BOX) return { ...frame, boxShadow: SHADOW_AS_BOX_SHADOW };
  let style = patched.get(border);
  if (style === undefined) {
    const url = drawPatch(border);
    style =
      url === null
        ? null
        : {
            // The border keeps its place in the layout; the image paints it.
            ...frame,
            borderImageSource: `url("${url}")`,
            borderImageSlice: String(CORNER),
            borderImageWidth: CORNER + 'px',
            borderImageOutset: `${REACH - OFFSET_Y}px ${REACH}px ${REACH + OFFSET_Y}px ${REACH}px`,
            borderImageRepeat: 'stretch',
          };
    patched.set(border, style);
  }
  return style ?? { ...frame, boxShadow: SHADOW_AS_BOX_SHADOW };
}
