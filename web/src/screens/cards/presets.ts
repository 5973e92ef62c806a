// Layout presets: the form as a preset, a preset back into the form, and the number ranges that
// keep every saved preset importable again.
import type { CardPalette, LayoutPreset, LayoutPresetConfig } from '../../services/files/layoutPresetFile';
import { CARD_STYLES, VISUAL_LAYOUTS, takesVisualLayouts } from './vocabulary';

/** The ranges the preset file accepts; the studio's inputs stay within them. */
export const CANVAS_SIDE_RANGE = { min: 320, max: 10000 } as const;
export const FONT_SIZE_RANGE = { min: 8, max: 500 } as const;

export function clampToRange(value: number, range: { min: number; max: number }): number {
  if (!Number.isFinite(value)) return range.min;
  return Math.min(range.max, Math.max(range.min, Math.round(value)));
}

/** A typed number entry within the range; an empty or unreadable one is the smallest value. */
export function numberEntry(text: string, range: { min: number; max: number }): number {
  return clampToRange(text.trim() === '' ? NaN : Number(text), range);
}

export interface LayoutForm {
  cardStyle: string;
  emphasisMode: string;
  width: number;
  height: number;
  titleFont: number;
  bodyFont: number;
  hasFooter: boolean;
}

export function currentLayoutConfig(form: LayoutForm, themeId: string, customPalette: CardPalette): LayoutPresetConfig {
  return { ...form, themeId, customPalette: { ...customPalette } };
}

/** The form fields a config gives; theme and colours go to the store separately. */
export function layoutFromConfig(config: LayoutPresetConfig, currentStyle: string): LayoutForm {
  const cardStyle = CARD_STYLES.some((s) => s.id === config.cardStyle) ? config.cardStyle : currentStyle;
  const emphasisMode =
    takesVisualLayouts(cardStyle) && VISUAL_LAYOUTS.some((l) => l.id === config.emphasisMode) ? config.emphasisMode : 'default';
  return {
    cardStyle,
    emphasisMode,
    width: config.width,
    height: config.height,
    titleFont: config.titleFont,
    bodyFont: config.bodyFont,
    hasFooter: config.hasFooter,
  };
}

/** The preset a save overwrites: the first whose id is selected or whose name is the name. */
export function presetToOverwrite(presets: LayoutPreset[], selectedId: string, name: string): LayoutPreset | undefined {
  return presets.find((p) => (selectedId !== '' && p.id === selectedId) || p.name === name);
}

export function newPresetId(now: number = Date.now()): string {
  const random = typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : null;
  return random ?? 'layout-' + now;
}
