// Preview geometry: the scale of the frames, the carousel's offsets and steps.

export type PreviewMode = 'carousel' | 'grid';

/** Until the centre pane is measured its width counts as this. */
export const DEFAULT_PANE_WIDTH = 600;

/**
 * The scale of every frame. `fit`, when known, is the room the carousel's stage has: a small
 * window shrinks the card further so that it stays whole on screen.
 */
export function previewScale(
  mode: PreviewMode,
  width: number,
  height: number,
  paneWidth: number,
  fit?: { width: number; height: number },
): number {
  if (mode === 'carousel') {
    const s = Math.min(0.48, 560 / width, 680 / height);
    if (!fit || fit.width <= 0 || fit.height <= 0) return s;
    return Math.min(s, fit.width / width, fit.height / height);
  }
  const cell = Math.max(96, (paneWidth - 64) / 3);
  return Math.min(0.28, cell / width, 300 / height);
}

/** Offset of a card from the active one; with more than 2 cards it wraps round. */
export function carouselOffset(index: number, active: number, count: number): number {
  let d = index - active;
  if (count > 2) {
    if (d > count / 2) d -= count;
    else if (d < -count / 2) d += count;
  }
  return d;
}

/** The active index after a step, or the same index with fewer than 2 cards. */
export function stepIndex(active: number, delta: number, count: number): number {
  if (count < 2) return active;
  return (((active + delta + count) % count) + count) % count;
}

/** How a carousel card with offset d is drawn. */
export function carouselPlacement(d: number, scaledWidth: number) {
  const a = Math.abs(d);
  return {
    transform: `translate(-50%, -50%) translateX(${d * scaledWidth * 0.48}px) scale(${1 - a * 0.12})`,
    opacity: a <= 2 ? 1 - a * 0.28 : 0,
    hidden: a > 2,
    zIndex: 10 - a,
    filter: d === 0 ? 'none' : `brightness(${0.78 - a * 0.08})`,
  };
}
