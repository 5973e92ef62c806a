import { describe, expect, it } from 'vitest';
import { PATCH_SIZE, shadowPatchAlpha } from './pictureShadow';

// The patch stands for "0 20px 48px rgba(0, 0, 0, 0.28)" under a picture whose box begins 72 px
// in from the patch's left and right and 52 px from its top, and ends 92 px above its bottom.
const SIGMA = 24;
const REACH = 72;
const PICTURE = { left: REACH, right: PATCH_SIZE - REACH, top: REACH - 20, bottom: PATCH_SIZE - REACH - 20 };

/**
 * The alpha a blur would give pixel (x, y), summed over a pixel grid: a Gaussian of deviation 24
 * over a shadow rectangle 20 px below the picture, so large that its far sides are out of reach
 * (the patch's middle pixel stretches over any width).
 */
function blurred(x: number, y: number): number {
  const far = 10 * PATCH_SIZE;
  const inX = (u: number) => (x < PATCH_SIZE / 2 ? u >= REACH && u < far : u < PATCH_SIZE - REACH && u > -far);
  const inY = (v: number) => (y < PATCH_SIZE / 2 ? v >= REACH && v < far : v < PATCH_SIZE - REACH && v > -far);
  let sum = 0;
  let weights = 0;
  for (let dv = -5 * SIGMA; dv <= 5 * SIGMA; dv++) {
    for (let du = -5 * SIGMA; du <= 5 * SIGMA; du++) {
      const w = Math.exp(-(du * du + dv * dv) / (2 * SIGMA * SIGMA));
      weights += w;
      if (inX(x + du) && inY(y + dv)) sum += w;
    }
  }
  return 255 * 0.28 * (sum / weights);
}

describe('the floating shadow patch', () => {
  const alpha = shadowPatchAlpha();
  const at = (x: number, y: number) => alpha[y * PATCH_SIZE + x];
  const mid = (PATCH_SIZE - 1) / 2;

  it.each([
    ['outer corner', 0, 0],
    ['top left, outside the shadow', 40, 40],
    ['top left, at the shadow corner', REACH, REACH - 30],
    ['left of the picture, near its top', 60, 80],
    ['left of the picture, halfway down', 20, mid],
    ['above the picture', mid, 30],
    ['above the picture, at the corner', REACH + 10, 45],
    ['below the picture, at the corner', REACH + 5, PICTURE.bottom + 3],
    ['below the picture, in the middle', mid, PICTURE.bottom],
    ['below the picture, further down', mid, PICTURE.bottom + 40],
    ['bottom right, outside', PATCH_SIZE - 30, PATCH_SIZE - 30],
    ['right of the picture, near its bottom', PICTURE.right + 4, PICTURE.bottom - 10],
  ])('matches a Gaussian blur of the shadow rectangle: %s', (_where, x, y) => {
    expect(Math.abs(at(x, y) - blurred(x, y))).toBeLessThanOrEqual(1);
  });

  it('is clear under the picture, where a box shadow is not drawn', () => {
    for (const [x, y] of [
      [PICTURE.left, PICTURE.top],
      [PICTURE.right - 1, PICTURE.top],
      [PICTURE.left, PICTURE.bottom - 1],
      [PICTURE.right - 1, PICTURE.bottom - 1],
      [mid, mid],
    ]) expect(at(x, y)).toBe(0);
    expect(at(PICTURE.left - 1, mid)).toBeGreaterThan(30);
  });

  it('is the same along each edge, so that the edges stretch', () => {
    // The last row of the top corner and the middle row, left of the picture.
    for (let x = 0; x < PICTURE.left; x++) expect(Math.abs(at(x, mid - 1) - at(x, mid))).toBeLessThanOrEqual(1);
    for (let y = 0; y < PICTURE.top; y++) expect(Math.abs(at(mid - 1, y) - at(mid, y))).toBeLessThanOrEqual(1);
  });
});
