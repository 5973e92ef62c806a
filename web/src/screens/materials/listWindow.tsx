// What a long list needs to draw only the part of it in sight: the band of the list that the
// scrolling element shows (with a margin), and the heights of the boxes as drawn. Boxes carry
// their measure key in `data-measure`; while drawing, the list notes in `assumed` the height
// it gave each drawn box in its geometry (measured before, or estimated).
import { useLayoutEffect, useReducer, useRef, useState, type RefObject } from 'react';

// How far beyond the visible band boxes are drawn, and how far the band may move before the
// list is drawn again.
const MARGIN_PX = 800;
const REDRAW_STEP_PX = MARGIN_PX / 4;

/** Empty space standing in for boxes out of sight. */
export const Space = ({ height }: { height: number }) => <div aria-hidden="true" data-testid="weread-space" style={{ height, flexShrink: 0 }} />;

export interface ListWindow {
  list: RefObject<HTMLDivElement>;
  /** The band to draw, in pixels from the list's top. */
  band: { top: number; bottom: number };
  /** Heights as drawn, by measure key. */
  measured: Map<string, number>;
  /** Filled while drawing: the height each drawn box was given. */
  assumed: Map<string, number>;
  /** The list's inner width, as last seen. */
  width: number;
}

export function useListWindow(scroller: RefObject<HTMLElement>): ListWindow {
  const list = useRef<HTMLDivElement>(null);
  const measured = useRef(new Map<string, number>());
  const assumed = useRef(new Map<string, number>());
  const width = useRef(600);
  const [band, setBand] = useState({ top: 0, bottom: 2 * MARGIN_PX + 1000 });
  const [, redraw] = useReducer((n: number) => n + 1, 0);

  // Follows the scrolling element: the band in sight, in the list's own coordinates.
  useLayoutEffect(() => {
    const box = scroller.current;
    const el = list.current;
    if (!box || !el) return undefined;
    let frame = 0;
    const follow = () => {
      frame = 0;
      const offset = el.getBoundingClientRect().top - box.getBoundingClientRect().top;
      width.current = el.clientWidth;
      const top = -offset - MARGIN_PX;
      const bottom = -offset + box.clientHeight + MARGIN_PX;
      setBand((b) => (Math.abs(b.top - top) < REDRAW_STEP_PX && Math.abs(b.bottom - bottom) < REDRAW_STEP_PX ? b : { top, bottom }));
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(follow);
    };
    follow();
    box.addEventListener('scroll', later, { passive: true });
    // A new size also rewraps the boxes in sight: they are measured again.
    const resized =
      typeof ResizeObserver === 'undefined'
        ? undefined
        : new ResizeObserver(() => {
            later();
            redraw();
          });
    resized?.observe(box);
    return () => {
      cancelAnimationFrame(frame);
      box.removeEventListener('scroll', later);
      resized?.disconnect();
    };
  }, [scroller]);

  // Measures what was drawn. A box above the visible top that turns out taller or shorter than
  // assumed moves what is in sight: the scroll position takes the difference, so the view
  // stays where the user was reading.
  useLayoutEffect(() => {
    const el = list.current;
    const box = scroller.current;
    if (!el || !box) return;
    const visibleTop = box.getBoundingClientRect().top;
    let changed = false;
    let shift = 0;
    for (const node of el.querySelectorAll<HTMLElement>('[data-measure]')) {
      const key = node.dataset.measure!;
      const rect = node.getBoundingClientRect();
      if (rect.height === 0) continue;
      if (measured.current.get(key) !== rect.height) {
        measured.current.set(key, rect.height);
        changed = true;
      }
      const was = assumed.current.get(key);
      if (was !== undefined && was !== rect.height && rect.bottom <= visibleTop) shift += rect.height - was;
    }
    if (shift !== 0) box.scrollTop += shift;
    if (changed) redraw();
  });

  assumed.current.clear();
  return { list, band, measured: measured.current, assumed: assumed.current, width: width.current };
}
