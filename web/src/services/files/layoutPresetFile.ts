// The card-layout preset file: export, import and the check of every imported preset.
import { fileDate, openTextFile, saveTextFile, type FileFilter } from './textFiles';

export const PRESET_FILE_VERSION = '1';

export const CARD_STYLE_IDS = ['editorial', 'swiss', 'chinese', 'bauhaus', 'wabi', 'cyber', 'impressionist'] as const;

export interface CardPalette {
  background: string;
  foreground: string;
  accent: string;
  muted: string;
}

export interface LayoutPresetConfig {
  cardStyle: string;
  emphasisMode: string;
  themeId: string;
  customPalette: CardPalette;
  width: number;
  height: number;
  titleFont: number;
  bodyFont: number;
  hasFooter: boolean;
}

export interface LayoutPreset {
  id: string;
  name: string;
  config: LayoutPresetConfig;
  updatedAt: number;
}

export interface LayoutPresetFile {
  version: string;
  exportedAt: number;
  presets: LayoutPreset[];
}

const PRESET_FILTERS: FileFilter[] = [{ name: 'JSON', extensions: ['json'] }];

export const NO_PRESET_LIST = '配置文件中没有有效的常用配置列表';
export const INVALID_PRESET = '常用配置包含无效或缺失的字段';

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const inRange = (value: unknown, min: number, max: number): boolean =>
  typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max;

const isColour = (value: unknown): boolean => typeof value === 'string' && value.length >= 1 && value.length <= 64;

export function validateLayoutPreset(value: unknown): value is LayoutPreset {
  if (!isObject(value)) return false;
  if (typeof value.id !== 'string' || value.id.length === 0) return false;
  if (typeof value.name !== 'string' || value.name.trim().length === 0) return false;
  if (typeof value.updatedAt !== 'number') return false;
  const config = value.config;
  if (!isObject(config)) return false;
  if (typeof config.cardStyle !== 'string' || !(CARD_STYLE_IDS as readonly string[]).includes(config.cardStyle)) {
    return false;
  }
  if (typeof config.emphasisMode !== 'string' || typeof config.themeId !== 'string') return false;
  const palette = config.customPalette;
  if (!isObject(palette)) return false;
  if (![palette.background, palette.foreground, palette.accent, palette.muted].every(isColour)) return false;
  if (!inRange(config.width, 320, 10000) || !inRange(config.height, 320, 10000)) return false;
  if (!inRange(config.titleFont, 8, 500) || !inRange(config.bodyFont, 8, 500)) return false;
  return typeof config.hasFooter === 'boolean';
}

export function buildLayoutPresetFile(presets: LayoutPreset[], now: number = Date.now()): LayoutPresetFile {
  return { version: PRESET_FILE_VERSION, exportedAt: now, presets };
}

export function exportLayoutPresetFile(presets: LayoutPreset[]): Promise<boolean> {
  const text = JSON.stringify(buildLayoutPresetFile(presets), null, 2);
  return saveTextFile(text, 'card-layout-presets-' + fileDate() + '.json', PRESET_FILTERS);
}

/** Reads the presets of a file's text; throws with the user-facing text when it is refused. */
export function parseLayoutPresetFile(text: string): LayoutPreset[] {
  const parsed: unknown = JSON.parse(text);
  if (!isObject(parsed) || !Array.isArray(parsed.presets)) throw new Error(NO_PRESET_LIST);
  if (!parsed.presets.every(validateLayoutPreset)) throw new Error(INVALID_PRESET);
  return parsed.presets as LayoutPreset[];
}

/** The presets of a picked file, or null when the user cancelled (or the file is empty). */
export async function importLayoutPresetFile(): Promise<LayoutPreset[] | null> {
  const text = await openTextFile(PRESET_FILTERS);
  if (text === null || text === '') return null;
  return parseLayoutPresetFile(text);
}
