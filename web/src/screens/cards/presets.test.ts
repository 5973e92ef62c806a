import { describe, expect, it } from 'vitest';
import { parseLayoutPresetFile, buildLayoutPresetFile, type LayoutPreset } from '../../services/files/layoutPresetFile';
import { clampToRange, currentLayoutConfig, layoutFromConfig, presetToOverwrite, CANVAS_SIDE_RANGE, FONT_SIZE_RANGE } from './presets';
import { DEFAULT_LAYOUT_FORM } from './CardStudio';
import { DEFAULT_CUSTOM_PALETTE } from './vocabulary';

const config = (patch: object) => ({ ...currentLayoutConfig(DEFAULT_LAYOUT_FORM, 'custom', DEFAULT_CUSTOM_PALETTE), ...patch });

describe('applying a preset', () => {
  it.each([
    ['chinese', 'numbers', 'editorial', 'chinese', 'default'],
    ['swiss', 'quote', 'editorial', 'swiss', 'quote'],
    ['unknown', 'chips', 'editorial', 'editorial', 'chips'],
    ['unknown', 'chips', 'wabi', 'wabi', 'default'],
    ['editorial', 'nonsense', 'editorial', 'editorial', 'default'],
  ])('style %s with layout %s over %s gives %s / %s', (cardStyle, emphasisMode, current, style, layout) => {
    const form = layoutFromConfig(config({ cardStyle, emphasisMode }), current);
    expect([form.cardStyle, form.emphasisMode]).toEqual([style, layout]);
  });
});

describe('saving a preset', () => {
  const presets = [
    { id: 'a', name: 'A' },
    { id: 'b', name: 'B' },
  ] as LayoutPreset[];
  it('overwrites the selected preset or one of the same name', () => {
    expect(presetToOverwrite(presets, '', 'B')?.id).toBe('b');
    expect(presetToOverwrite(presets, 'a', 'renamed')?.id).toBe('a');
    expect(presetToOverwrite(presets, '', 'new')).toBeUndefined();
  });

  it('writes only presets that the file reader accepts again', () => {
    // The inputs hand on values within these ranges only; the extremes import.
    const extremes = [
      [clampToRange(1, CANVAS_SIDE_RANGE), clampToRange(99999, CANVAS_SIDE_RANGE), clampToRange(0, FONT_SIZE_RANGE), clampToRange(1e9, FONT_SIZE_RANGE)],
      [clampToRange(NaN, CANVAS_SIDE_RANGE), 320, 8, 500],
    ];
    const list = extremes.map(([width, height, titleFont, bodyFont], i) => ({
      id: 'p' + i,
      name: 'P' + i,
      updatedAt: 1,
      config: config({ width, height, titleFont, bodyFont }),
    }));
    expect(list[0].config).toMatchObject({ width: 320, height: 10000, titleFont: 8, bodyFont: 500 });
    expect(parseLayoutPresetFile(JSON.stringify(buildLayoutPresetFile(list)))).toEqual(list);
  });
});
