// Fitting a card's text into its body box. A composition is drawn at its own sizes while its
// text fits; when it does not, the whole body is drawn smaller (text, gaps and rules alike) in
// steps down to 70 %, and a card that still does not fit is marked too full.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';

/** The zoom of the body at each step; the first is the composition's own size. */
export const FIT_STEPS = [1, 0.94, 0.88, 0.82, 0.76, 0.7] as const;
const LAST = FIT_STEPS.length - 1;

const hasOwnText = (el: Element): boolean => {
  for (const node of el.childNodes) if (node.nodeType === Node.TEXT_NODE && node.textContent?.trim()) return true;
  return false;
};

const inside = (r: DOMRect, box: DOMRect, slack: number): boolean =>
  r.left >= box.left - slack && r.right <= box.right + slack && r.top >= box.top - slack && r.bottom <= box.bottom + slack;

const scaled = (r: DOMRect, k: number): DOMRect => new DOMRect(r.x * k, r.y * k, r.width * k, r.height * k);

/**
 * Whether some text in the body box is not wholly shown: a text element reaching out of the
 * box, out of a box that clips it or out of a region of its composition (a grid row that others
 * follow, marked data-card-region), or a line wider than its element. The box holds one
 * element, which may be zoomed.
 */
export function textOverflows(body: HTMLElement): boolean {
  const box = body.getBoundingClientRect();
  const content = body.firstElementChild;
  if (box.width === 0 || body.offsetWidth === 0 || !content) return false;
  // The web view gives the rectangles inside a zoomed box divided by its zoom; the zoomed box
  // fills the body box, so their widths tell the factor.
  const outer = content.getBoundingClientRect();
  const k = outer.width > 0 ? box.width / outer.width : 1;
  const rect = (el: Element) => scaled(el.getBoundingClientRect(), k);
  // Half a canvas pixel, in the screen pixels of the scaled preview.
  const slack = (box.width / body.offsetWidth) * 0.5;
  for (const el of content.querySelectorAll<HTMLElement>('*')) {
    if (!hasOwnText(el)) continue;
    const r = rect(el);
    if (r.width === 0 && r.height === 0) continue;
    if (!inside(r, box, slack)) return true;
    if (el.scrollWidth > el.clientWidth + 1) return true;
    for (let up = el.parentElement; up && up !== content; up = up.parentElement) {
      const bounds = up.style.overflow === 'hidden' || up.dataset.cardRegion !== undefined;
      if (bounds && !inside(r, rect(up), slack)) return true;
    }
  }
  return false;
}

/**
 * The fitting step of a frame's body and whether even the last step overflows. It is worked
 * out again, before the frame is painted, whenever one of `inputs` changes or fonts finish
 * loading: from the step it had, towards larger steps while the text fits, towards smaller ones
 * while it does not.
 */
export function useFittedStep(body: RefObject<HTMLElement>, inputs: readonly unknown[]): { step: number; tooFull: boolean } {
  const [fit, setFit] = useState({ step: 0, tooFull: false });
  const seen = useRef<readonly unknown[] | null>(null);
  // 'grow': the step fits and a larger one is being tried; 'shrink': the step overflows.
  const search = useRef<{ phase: 'done' | 'start' | 'grow' | 'shrink'; fitting: number }>({ phase: 'start', fitting: 0 });
  // A font that finishes loading after the step was chosen changes the text's size: search
  // again from the step the frame has. Subscribed before paint, so no load is missed between.
  const [, setFontsLoaded] = useState(0);
  useLayoutEffect(() => {
    const fonts = typeof document !== 'undefined' ? document.fonts : undefined;
    if (!fonts?.addEventListener) return;
    const refit = () => {
      search.current = { phase: 'start', fitting: 0 };
      setFontsLoaded((n) => n + 1);
    };
    fonts.addEventListener('loadingdone', refit);
    return () => fonts.removeEventListener('loadingdone', refit);
  }, []);
  useLayoutEffect(() => {
    const changed = !seen.current || inputs.length !== seen.current.length || inputs.some((v, i) => v !== seen.current?.[i]);
    if (changed) {
      seen.current = inputs;
      search.current = { phase: 'start', fitting: fit.step };
    }
    const s = search.current;
    if (s.phase === 'done' || !body.current) return;
    const fits = !textOverflows(body.current);
    const settle = (step: number, tooFull: boolean) => {
      s.phase = 'done';
      if (step !== fit.step || tooFull !== fit.tooFull) setFit({ step, tooFull });
    };
    // The mark changes only once the search settles.
    const tryStep = (step: number) => setFit({ step, tooFull: fit.tooFull });
    if (s.phase === 'start') s.phase = fits ? 'grow' : 'shrink';
    if (s.phase === 'grow') {
      if (!fits) return settle(s.fitting, false);
      s.fitting = fit.step;
      if (fit.step === 0) return settle(0, false);
      return tryStep(fit.step - 1);
    }
    if (fits) return settle(fit.step, false);
    if (fit.step === LAST) return settle(LAST, true);
    tryStep(fit.step + 1);
  });
  return fit;
}
