import { describe, expect, it } from 'vitest';
import { exportFileName } from './exportPng';
import { carouselOffset, carouselPlacement, previewScale, stepIndex } from './preview';
import { fittedPaneWidths, resizedPaneWidth } from './CardStudio';
import { dragPosition, encodeCardCanvas, scaledImageSize, sliderRanges } from './pictures';

const bytes = (s: string) => new TextEncoder().encode(s).length;

describe('export names', () => {
  it.each([
    [2, '标题', '03-标题-1080x1440.png'],
    [0, 'a/b?c', '01-a-b-c-1080x1440.png'],
    [0, '\\:*"<>|', '01---------1080x1440.png'],
    [0, '一行\n二行\t\u007f', '01-一行-二行---1080x1440.png'],
    [0, ' 空格 ', '01- 空格 -1080x1440.png'],
  ])('card %i titled %j is %j', (i, title, name) => {
    expect(exportFileName(i, title, 1080, 1440)).toBe(name);
  });

  it('shortens a long title at a character boundary to fit 255 bytes', () => {
    const name = exportFileName(9, '长'.repeat(200), 1080, 1440);
    expect(bytes(name)).toBeLessThanOrEqual(255);
    expect(name).toMatch(/^10-长+-1080x1440\.png$/);
    const astral = exportFileName(0, '😀'.repeat(100), 1920, 1080);
    expect(bytes(astral)).toBeLessThanOrEqual(255);
    expect(astral).not.toContain('\ufffd');
    expect(astral.endsWith('😀-1920x1080.png')).toBe(true);
  });
});

describe('preview geometry', () => {
  it('scales a 1080 × 1440 carousel card to 510 × 680 and a grid cell by the pane', () => {
    const s = previewScale('carousel', 1080, 1440, 600);
    expect(s).toBeCloseTo(680 / 1440, 10);
    expect([1080 * s, 1440 * s].map(Math.round)).toEqual([510, 680]);
    expect(previewScale('grid', 1080, 1080, 1000)).toBeCloseTo(300 / 1080, 10);
    expect(previewScale('grid', 1080, 1080, 100)).toBeCloseTo(96 / 1080, 10);
  });

  it.each([
    [3, 0, 4, -1],
    [2, 0, 4, 2],
    [3, 0, 6, 3],
    [1, 0, 2, 1],
    [0, 1, 2, -1],
  ])('card %i with %i active of %i sits at %i', (i, active, n, d) => {
    expect(carouselOffset(i, active, n)).toBe(d);
  });

  it('fades cards two away and hides those further', () => {
    expect(carouselPlacement(2, 510).opacity).toBeCloseTo(0.44);
    expect(carouselPlacement(3, 510)).toMatchObject({ opacity: 0, hidden: true, zIndex: 7 });
    expect(carouselPlacement(0, 510).filter).toBe('none');
  });

  it('steps round the set and not with one card', () => {
    expect([stepIndex(0, -1, 5), stepIndex(4, 1, 5), stepIndex(0, 1, 1)]).toEqual([4, 0, 0]);
  });

  it('shrinks a carousel card to the stage of a small window, never above the fixed scale', () => {
    expect(previewScale('carousel', 1080, 1440, 600, { width: 2000, height: 2000 })).toBeCloseTo(680 / 1440, 10);
    expect(previewScale('carousel', 1080, 1440, 300, { width: 300, height: 400 })).toBeCloseTo(400 / 1440, 10);
  });

  it('narrows the side panes in a narrow window, left first, down to their minimums', () => {
    expect(fittedPaneWidths({ left: 380, right: 280 }, 1376)).toEqual({ left: 380, right: 280 });
    expect(fittedPaneWidths({ left: 380, right: 280 }, 836)).toEqual({ left: 260, right: 244 });
    expect(fittedPaneWidths({ left: 380, right: 280 }, 500)).toEqual({ left: 260, right: 220 });
  });

  it('keeps the side panes within their bounds', () => {
    expect(resizedPaneWidth('left', 380, 5000, 1440, 280)).toBe(1440 - 280 - 330);
    expect(resizedPaneWidth('left', 380, -5000, 1440, 280)).toBe(260);
    expect(resizedPaneWidth('right', 280, 5000, 1440, 380)).toBe(220);
    expect(resizedPaneWidth('right', 280, -40, 700, 380)).toBe(220);
  });
});

describe('pictures', () => {
  it.each([
    [4000, 3000, 1800, 1350],
    [1000, 800, 1000, 800],
    [1, 10000, 1, 1800],
  ])('shrinks %i × %i to %i × %i', (w, h, sw, sh) => {
    expect(scaledImageSize(w, h)).toEqual({ width: sw, height: sh });
  });

  it('clamps a dragged picture to 5..95 % at any preview scale', () => {
    const rect = { left: 100, top: 50, width: 510, height: 680 };
    expect(dragPosition(100 + 255, 50 + 68, rect)).toEqual({ x: 50, y: 10 });
    expect(dragPosition(-500, 5000, rect)).toEqual({ x: 5, y: 95 });
  });

  it('widens the width slider for background pictures and measures end pictures in pixels', () => {
    expect(sliderRanges('background').size.max).toBe(200);
    expect(sliderRanges('floating').size.max).toBe(90);
    expect(sliderRanges('end').y).toEqual({ min: 0, max: 120 });
  });

  /** A 2 × 1 canvas whose second pixel has alpha `alpha`; `webp` says whether it can encode WebP. */
  function canvasOf(alpha: number, webp: boolean) {
    const canvas = {
      width: 2,
      height: 1,
      toDataURL: (type: string) => 'data:' + (type === 'image/jpeg' || (type === 'image/webp' && webp) ? type : 'image/png') + ';base64,AA',
    } as unknown as HTMLCanvasElement;
    const ctx = { getImageData: () => ({ data: Uint8ClampedArray.of(9, 9, 9, 255, 9, 9, 9, alpha) }) } as unknown as CanvasRenderingContext2D;
    return [canvas, ctx] as const;
  }

  it.each([
    [255, false, 'image/jpeg'],
    [254, false, 'image/png'],
    [0, false, 'image/png'],
    [0, true, 'image/webp'],
    [255, true, 'image/webp'],
  ])('encodes a picture whose last alpha is %i (WebP encoder: %s) as %s', (alpha, webp, type) => {
    expect(encodeCardCanvas(...canvasOf(alpha, webp))).toBe('data:' + type + ';base64,AA');
  });
});
