import { describe, expect, it } from 'vitest';
import { CARD_STYLE_IDS } from '../../services/files/layoutPresetFile';
import {
  ART_STYLES,
  CANVAS_SIZES,
  CARD_STYLES,
  CARD_THEMES,
  CARD_TONES,
  DEFAULT_CUSTOM_PALETTE,
  IMAGE_DISPLAY_MODES,
  LAYOUT_CAPABLE_STYLES,
  SAMPLE_CARD_COPY,
  SAMPLE_CARD_SOURCE,
  VISUAL_LAYOUTS,
  canvasSizeCaption,
  canvasSizeMatching,
  cardStyleById,
  cardToneById,
  takesVisualLayouts,
  type CardPalette,
} from './vocabulary';

const HEX6 = /^#[0-9A-Fa-f]{6}$/;
const paletteColours = (p: CardPalette) => [p.background, p.foreground, p.accent, p.muted];

describe('card vocabulary tables', () => {
  it('writes every palette colour as six hex digits, so the templates can append alpha digits', () => {
    const palettes = [DEFAULT_CUSTOM_PALETTE, ...CARD_THEMES.map((t) => t.palette), ...CARD_STYLES.map((s) => s.palette)];
    for (const colour of palettes.flatMap(paletteColours)) expect(colour).toMatch(HEX6);
  });

  it('keeps ids unique within each table', () => {
    const tables: string[][] = [
      CARD_TONES.map((r) => r.id),
      CANVAS_SIZES.map((r) => r.id),
      CARD_THEMES.map((r) => r.id),
      CARD_STYLES.map((r) => r.id),
      VISUAL_LAYOUTS.map((r) => r.id),
      IMAGE_DISPLAY_MODES.map((r) => r.value),
      ART_STYLES.map((r) => r.value),
    ];
    for (const ids of tables) expect(new Set(ids).size).toBe(ids.length);
  });

  it('offers exactly the styles a preset file accepts', () => {
    expect(CARD_STYLES.map((s) => s.id)).toEqual([...CARD_STYLE_IDS]);
  });

  it('keeps every canvas row inside the sides a preset file accepts', () => {
    for (const size of CANVAS_SIZES) {
      for (const side of [size.width, size.height]) {
        expect(side).toBeGreaterThanOrEqual(320);
        expect(side).toBeLessThanOrEqual(10000);
      }
    }
  });

  it('falls back to the first row for unknown style and tone ids', () => {
    expect(cardStyleById('nope').id).toBe('editorial');
    expect(cardStyleById('').id).toBe('editorial');
    expect(cardStyleById('wabi').padding).toBe(96);
    expect(cardToneById('nope').id).toBe('tech');
    expect(cardToneById('food').zh).toBe('美食');
  });

  it('lets only editorial and swiss take visual layouts', () => {
    expect([...LAYOUT_CAPABLE_STYLES].sort()).toEqual(['editorial', 'swiss']);
    expect(CARD_STYLES.filter((s) => takesVisualLayouts(s.id)).map((s) => s.id)).toEqual(['editorial', 'swiss']);
    expect(VISUAL_LAYOUTS[0].id).toBe('default');
  });

  it.each([
    [1080, 1350, 'portrait-4-5'],
    [1920, 1080, 'landscape-16-9'],
    [1080, 1080, 'square'],
    [1000, 1000, undefined],
    [1440, 1080, undefined],
  ])('matches the canvas %i x %i to %s', (w, h, id) => {
    expect(canvasSizeMatching(w, h)?.id).toBe(id);
  });

  it('captions a canvas row with its label and usage', () => {
    expect(canvasSizeCaption(CANVAS_SIZES[1])).toBe('竖版 3:4 · 小红书配图');
  });

  it('lists picture modes in select order with floating first', () => {
    expect(IMAGE_DISPLAY_MODES.map((m) => m.value)).toEqual(['floating', 'background', 'parchment', 'end']);
    expect(ART_STYLES[0].value).toBe('sketch');
  });
});

describe('sample texts', () => {
  it('gives a complete sample card', () => {
    expect(SAMPLE_CARD_COPY.title.startsWith('（示例）')).toBe(true);
    expect(SAMPLE_CARD_COPY.subtitle).toBe('从能运行的小项目开始');
    expect(SAMPLE_CARD_COPY.sections.map((s) => s.heading)).toEqual(['可靠', '清晰', '完整']);
    for (const s of SAMPLE_CARD_COPY.sections) expect(s.body.trim()).not.toBe('');
    expect(SAMPLE_CARD_COPY.footer).toBe('');
  });

  it('gives a source of three paragraphs, the second of three clauses', () => {
    const paragraphs = SAMPLE_CARD_SOURCE.split('\n\n');
    expect(paragraphs).toHaveLength(3);
    expect(paragraphs[1].split('；')).toHaveLength(3);
  });
});
