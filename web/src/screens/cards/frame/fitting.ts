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

const withinWidth = (r: DOMRect, box: DOMRect, slack: number): boolean => r.left >= box.left - slack && r.right <= box.right + slack;

const withinHeight = (r: DOMRect, box: DOMRect, slack: number): boolean => r.top >= box.top - slack && r.bottom <= box.bottom + slack;

const scaled = (r: DOMRect, k: number): DOMRect => new DOMRect(r.x * k, r.y * k, r.width * k, r.height * k);

/** How far, in canvas pixels, text may reach past a box before it counts as cut. */
const TOLERANCE = 2;

/** The longest shown piece of a word too wide for its line. */
const WIDE_WORD_MAX = 24;

/** The rectangles of an element's own text, line by line. */
function ownTextRects(el: Element): DOMRect[] {
  const range = document.createRange();
  const rects: DOMRect[] = [];
  for (const node of el.childNodes) {
    if (node.nodeType !== Node.TEXT_NODE || !node.textContent?.trim()) continue;
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) if (r.width > 0 || r.height > 0) rects.push(r);
  }
  return rects;
}

/**
 * Where an element's text is drawn: its lines, within the element's own box. A box stretched or
 * padded round its text, the leading below the last line and lines a line clamp hides (the
 * composition cuts those on purpose) are left out.
 */
function drawnTextRect(el: Element): DOMRect {
  const box = el.getBoundingClientRect();
  let top = Infinity;
  let bottom = -Infinity;
  for (const line of ownTextRects(el)) {
    if (line.top >= box.bottom || line.bottom <= box.top) continue;
    top = Math.min(top, line.top);
    bottom = Math.max(bottom, line.bottom);
  }
  top = Math.max(top, box.top);
  bottom = Math.min(bottom, box.bottom);
  return bottom > top ? new DOMRect(box.left, top, box.width, bottom - top) : box;
}

/** The word of an element's text that reaches out of `bounds` sideways, shortened for a message. */
function wideWord(el: Element, bounds: DOMRect, k: number, slack: number): string {
  const text = el.textContent ?? '';
  const range = document.createRange();
  let found = '';
  for (const node of el.childNodes) {
    if (node.nodeType !== Node.TEXT_NODE || found) continue;
    const value = node.textContent ?? '';
    for (const m of value.matchAll(/\S+/g)) {
      range.setStart(node, m.index);
      range.setEnd(node, m.index + m[0].length);
      if ([...range.getClientRects()].some((r) => !withinWidth(scaled(r, k), bounds, slack))) {
        found = m[0];
        break;
      }
    }
  }
  // Without a word that reaches out, the longest one is named.
  if (!found) for (const word of text.split(/\s+/)) if (word.length > found.length) found = word;
  const chars = [...found];
  return chars.length > WIDE_WORD_MAX ? chars.slice(0, WIDE_WORD_MAX).join('') + '…' : found;
}

/** Whether a computed colour is seen at all. */
const visibleColour = (colour: string): boolean => {
  if (colour === '' || colour === 'transparent') return false;
  const alpha = /^rgba\((?:[^,]+,){3}\s*([\d.]+)\s*\)$/.exec(colour) ?? /\/\s*([\d.]+)%?\s*\)$/.exec(colour);
  return !alpha || parseFloat(alpha[1]) > 0;
};

const drawnSide = (style: CSSStyleDeclaration, side: 'Top' | 'Right' | 'Bottom' | 'Left'): number => {
  const width = parseFloat(style[`border${side}Width`]) || 0;
  const line = style[`border${side}Style`];
  return width > 0 && line !== '' && line !== 'none' && line !== 'hidden' && visibleColour(style[`border${side}Color`]) ? width : 0;
};

const REPLACED = new Set(['IMG', 'SVG', 'CANVAS', 'VIDEO', 'IFRAME']);

/**
 * The part of an element's box it draws itself, top to bottom: all of it for a ground, a shadow,
 * an outline, a frame's side or a picture; a strip for a rule above or below alone; null for
 * nothing (padding and margins round its content draw nothing). `px` is a CSS pixel on screen.
 */
function ownPaint(el: Element, r: DOMRect, px: number): { top: number; bottom: number } | null {
  const style = getComputedStyle(el);
  if (style.visibility === 'hidden') return null;
  const whole =
    REPLACED.has(el.tagName.toUpperCase()) ||
    visibleColour(style.backgroundColor) ||
    (style.backgroundImage !== '' && style.backgroundImage !== 'none') ||
    (style.boxShadow !== '' && style.boxShadow !== 'none') ||
    (style.outlineStyle !== '' && style.outlineStyle !== 'none' && (parseFloat(style.outlineWidth) || 0) > 0) ||
    drawnSide(style, 'Left') > 0 ||
    drawnSide(style, 'Right') > 0;
  if (whole) return { top: r.top, bottom: r.bottom };
  const above = drawnSide(style, 'Top') * px;
  const below = drawnSide(style, 'Bottom') * px;
  if (above === 0 && below === 0) return null;
  return { top: above > 0 ? r.top : r.bottom - below, bottom: below > 0 ? r.bottom : r.top + above };
}

/**
 * Where a section draws, top to bottom, as the rectangle of its box it spans: what the section
 * and each element in it draw of their own, cut to any box in the section that clips it. Its
 * text is not counted here: each text is held to its own boxes. Null when nothing is drawn.
 */
function paintedSpan(section: HTMLElement, rect: (el: Element) => DOMRect, px: number): DOMRect | null {
  const box = rect(section);
  let top = Infinity;
  let bottom = -Infinity;
  const visit = (el: Element, clipTop: number, clipBottom: number) => {
    const r = el === section ? box : rect(el);
    const own = ownPaint(el, r, px);
    if (own) {
      top = Math.min(top, Math.max(own.top, clipTop));
      bottom = Math.max(bottom, Math.min(own.bottom, clipBottom));
    }
    const clips = (el as HTMLElement).style?.overflow === 'hidden';
    for (const child of el.children) visit(child, clips ? Math.max(clipTop, r.top) : clipTop, clips ? Math.min(clipBottom, r.bottom) : clipBottom);
  };
  visit(section, -Infinity, Infinity);
  return bottom > top ? new DOMRect(box.left, top, box.width, bottom - top) : null;
}

/**
 * Why some text in the body box is not wholly shown, or null when all of it is. Text reaches out
 * of the box, out of a box that clips it or out of a region of its composition (a grid row that
 * others follow, marked data-card-region), or what a section (marked data-card-section) draws
 * round its text does at its top or bottom; a line wider than its element, or text reaching out
 * sideways, is a word too wide for its line (`wide`, that word), anything else is too much text.
 * The box holds one element, which may be zoomed.
 */
export function textOverflow(body: HTMLElement): { wide?: string } | null {
  const box = body.getBoundingClientRect();
  const content = body.firstElementChild;
  if (box.width === 0 || body.offsetWidth === 0 || !content) return null;
  // The web view gives the rectangles inside a zoomed box divided by its zoom; the zoomed box
  // fills the body box, so their widths tell the factor.
  const outer = content.getBoundingClientRect();
  const k = outer.width > 0 ? box.width / outer.width : 1;
  const rect = (el: Element) => scaled(el.getBoundingClientRect(), k);
  // A canvas pixel in the screen pixels of the scaled preview, and the tolerance in them.
  const px = box.width / body.offsetWidth;
  const slack = px * TOLERANCE;
  // The boxes an element must stay inside: the body box and each box round it that clips it or
  // is a region.
  const bounds = (el: HTMLElement): DOMRect[] => {
    const found = [box];
    for (let up = el.parentElement; up && up !== content; up = up.parentElement) {
      if (up.style.overflow === 'hidden' || up.dataset.cardRegion !== undefined) found.push(rect(up));
    }
    return found;
  };
  let cut: { wide?: string } | null = null;
  for (const el of content.querySelectorAll<HTMLElement>('*')) {
    if (!hasOwnText(el)) continue;
    const r = scaled(drawnTextRect(el), k);
    if (r.width === 0 && r.height === 0) continue;
    for (const b of bounds(el)) {
      if (!withinWidth(r, b, slack)) return { wide: wideWord(el, b, k, slack) };
      if (!inside(r, b, slack)) cut = {};
    }
    if (el.scrollWidth > el.clientWidth + 1) return { wide: wideWord(el, rect(el), k, slack) };
  }
  // What a section draws round its text (its frame, ground and rules, and those of what it holds)
  // stays inside from top to bottom; padding with nothing drawn in it is room. Its width is the
  // template's, whatever the text.
  for (const el of content.querySelectorAll<HTMLElement>('[data-card-section]')) {
    const r = paintedSpan(el, rect, px);
    if (r && bounds(el).some((b) => !withinHeight(r, b, slack))) cut = {};
  }
  return cut;
}

/** A frame's fitting step; `tooWide` names the word too wide for its line when that is why it is too full. */
export interface FittedStep {
  step: number;
  tooFull: boolean;
  tooWide?: string;
}

/**
 * The fitting step of a frame's body and whether even the last step overflows. It is worked
 * out again, before the frame is painted, whenever one of `inputs` changes or fonts finish
 * loading: from the step it had, towards larger steps while the text fits, towards smaller ones
 * while it does not.
 */
export function useFittedStep(body: RefObject<HTMLElement>, inputs: readonly unknown[]): FittedStep {
  const [fit, setFit] = useState<FittedStep>({ step: 0, tooFull: false });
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
    const overflow = textOverflow(body.current);
    const fits = overflow === null;
    const settle = (step: number, tooFull: boolean) => {
      s.phase = 'done';
      const tooWide = tooFull ? overflow?.wide : undefined;
      if (step !== fit.step || tooFull !== fit.tooFull || tooWide !== fit.tooWide) setFit({ step, tooFull, tooWide });
    };
    // The mark changes only once the search settles.
    const tryStep = (step: number) => setFit({ ...fit, step });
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
