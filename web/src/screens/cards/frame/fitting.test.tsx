// @vitest-environment jsdom
import { act, useRef, type CSSProperties } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FIT_STEPS, useFittedStep } from './fitting';

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

// jsdom lays nothing out: a 100 × 100 body box whose text is `textHeight` high at full size and
// shrinks with the zoom of its box (its one line as tall as its element), a section round the text
// whose box is `section.height(zoom)` high, drawn as `section.style` says, with a box of its own
// round the text when `section.inner` is given, and a font set that can say a load finished.
let textHeight = 0;
type Height = (zoom: number) => number;
let section: { height: Height; style?: CSSProperties; inner?: { height: Height; style: CSSProperties } } | null = null;
const fonts = new EventTarget();
const zoomOf = (el: Element): number => {
  const z = (el.closest('[data-zoom]') as HTMLElement | null)?.style.zoom;
  return z ? Number(z) : 1;
};
const saved = {
  rect: Element.prototype.getBoundingClientRect,
  lines: Object.getOwnPropertyDescriptor(Range.prototype, 'getClientRects'),
  offsetWidth: Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetWidth'),
  fonts: Object.getOwnPropertyDescriptor(document, 'fonts'),
};

function Frame({ copy, onStep }: { copy: string; onStep: (step: number, tooFull: boolean) => void }) {
  const body = useRef<HTMLDivElement>(null);
  const fit = useFittedStep(body, [copy]);
  onStep(fit.step, fit.tooFull);
  return (
    <div ref={body} data-body="">
      <div data-zoom="" style={{ zoom: fit.step > 0 ? FIT_STEPS[fit.step] : undefined }}>
        {section ? (
          <section data-card-section="" style={section.style}>
            {section.inner ? (
              <div data-inner="" style={section.inner.style}>
                <p>{copy}</p>
              </div>
            ) : (
              <p>{copy}</p>
            )}
          </section>
        ) : (
          <p>{copy}</p>
        )}
      </div>
    </div>
  );
}

describe('the fitting step', () => {
  let root: Root | null = null;
  let host: HTMLElement;
  let seen: { step: number; tooFull: boolean };
  const onStep = (step: number, tooFull: boolean) => (seen = { step, tooFull });

  beforeEach(() => {
    Element.prototype.getBoundingClientRect = function (this: Element) {
      if (this.tagName === 'P') return new DOMRect(0, 0, 50 * zoomOf(this), textHeight * zoomOf(this));
      if (this.tagName === 'SECTION' && section) return new DOMRect(0, 0, 100, section.height(zoomOf(this)));
      if (this.hasAttribute('data-inner') && section?.inner) return new DOMRect(0, 0, 100, section.inner.height(zoomOf(this)));
      return new DOMRect(0, 0, 100, 100);
    };
    Object.defineProperty(Range.prototype, 'getClientRects', {
      configurable: true,
      value(this: Range) {
        const el = this.startContainer.parentElement;
        return el ? [el.getBoundingClientRect()] : [];
      },
    });
    Object.defineProperty(HTMLElement.prototype, 'offsetWidth', { configurable: true, get: () => 100 });
    Object.defineProperty(document, 'fonts', { configurable: true, value: fonts });
    host = document.createElement('div');
    document.body.append(host);
  });

  afterEach(() => {
    act(() => root?.unmount());
    root = null;
    section = null;
    host.remove();
    Element.prototype.getBoundingClientRect = saved.rect;
    if (saved.lines) Object.defineProperty(Range.prototype, 'getClientRects', saved.lines);
    else delete (Range.prototype as unknown as Record<string, unknown>).getClientRects;
    if (saved.offsetWidth) Object.defineProperty(HTMLElement.prototype, 'offsetWidth', saved.offsetWidth);
    if (saved.fonts) Object.defineProperty(document, 'fonts', saved.fonts);
    else delete (document as unknown as Record<string, unknown>).fonts;
  });

  const mount = () => {
    root = createRoot(host);
    act(() => root!.render(<Frame copy="六个要点" onStep={onStep} />));
  };
  const fontLoaded = (height: number) => {
    textHeight = height;
    act(() => void fonts.dispatchEvent(new Event('loadingdone')));
  };

  describe('when fonts finish loading', () => {
    // Text heights at full size, and the step each one fits at: 100 / 0.88 > 110 > 100 / 0.82.
    it.each([
      ['text that grows past the box shrinks to the step that fits', 80, 120, 3, false],
      ['text that shrinks back fits at full size again', 120, 80, 0, false],
      ['text too tall even at the smallest step is marked too full', 80, 160, FIT_STEPS.length - 1, true],
    ])('%s', (_case, before, after, step, tooFull) => {
      textHeight = before;
      mount();
      const first = seen;
      fontLoaded(after);
      expect(first).toEqual({ step: before === 80 ? 0 : 3, tooFull: false });
      expect(seen).toEqual({ step, tooFull });
    });
  });

  describe("with a section's box round the text", () => {
    // Text of 90 fits the box at full size; what the section draws round it is what decides.
    // 100 / 0.94 < 110 < 100 / 0.88, and 150 × 0.7 is more than the box and its tolerance.
    const taller: Height = (z) => (90 + 20) * z;
    const frame = '2px solid #202020';
    it.each<[string, Height, CSSProperties | undefined, { height: Height; style: CSSProperties } | undefined, number, boolean]>([
      ['padding alone under text that fits is room: the card keeps its full size', taller, { padding: '0 0 20px' }, undefined, 0, false],
      ['a frame round the padding takes the step at which the frame fits', taller, { border: frame }, undefined, 2, false],
      ['a rule under the padding counts as a frame does', taller, { borderBottom: frame }, undefined, 2, false],
      ['a rule at the side runs the whole height', taller, { borderLeft: frame }, undefined, 2, false],
      ['a ground counts as a frame does', taller, { background: '#123456' }, undefined, 2, false],
      ['a rule above alone leaves the padding below it as room', taller, { borderTop: frame }, undefined, 0, false],
      ['a frame in a colour that is not seen is room', taller, { border: '2px solid rgba(0, 0, 0, 0)' }, undefined, 0, false],
      ['a frame drawn by a box inside the section counts', () => 90, undefined, { height: taller, style: { border: frame } }, 2, false],
      [
        'what a box in the section draws past the section that clips it is not drawn',
        () => 100,
        { overflow: 'hidden' },
        { height: (z) => 130 * z, style: { border: frame } },
        0,
        false,
      ],
      ['a frame too tall even at the smallest step is marked too full', (z) => 150 * z, { border: frame }, undefined, FIT_STEPS.length - 1, true],
      ['a frame stretched to the height of the body box fits at full size', () => 100, { border: frame }, undefined, 0, false],
    ])('%s', (_case, height, style, inner, step, tooFull) => {
      textHeight = 90;
      section = { height, style, inner };
      mount();
      expect(seen).toEqual({ step, tooFull });
    });

    it('text that runs out of the box is marked too full whatever the section draws', () => {
      textHeight = 160;
      section = { height: (z) => 160 * z, style: { padding: '0 0 20px' } };
      mount();
      expect(seen).toEqual({ step: FIT_STEPS.length - 1, tooFull: true });
    });
  });
});
