// The card set's theme choices and the palette every card frame is drawn with.
import type { ThemeMeta, ThemeMetaList } from '../../../services/host/wireTypes';
import { CARD_THEMES, type CardPalette, type CardStyleDef } from '../vocabulary';

export const FAMILY_DEFAULT_THEME = 'family-default';
export const CUSTOM_THEME = 'custom';

const IMAGERY_PREFIX = 'zuvi-';

export type CardThemeGroup = 'card' | 'base' | 'image' | 'custom';

export interface CardThemeOption {
  id: string;
  name: string;
  group: CardThemeGroup;
  palette: CardPalette;
}

export function paletteFromThemeDetail(theme: ThemeMeta): CardPalette {
  return { background: theme.light_bg, foreground: theme.title_color, accent: theme.primary, muted: theme.body_color };
}

// An engine theme whose detail is not (yet) loaded is drawn from its listed colour alone.
const paletteFromListing = (theme: ThemeMetaList): CardPalette => ({
  background: '#FFFFFF',
  foreground: theme.primary,
  accent: theme.primary,
  muted: '#64748B',
});

export interface ThemeOptionInputs {
  /** The current card style; its palette stands for "family-default". */
  style: CardStyleDef;
  themes: readonly ThemeMetaList[];
  details: Readonly<Record<string, ThemeMeta>>;
  customPalette: CardPalette;
  lang: string;
}

/** Family default, the card palettes, every engine theme in list order, then custom. */
export function cardThemeOptions({ style, themes, details, customPalette, lang }: ThemeOptionInputs): CardThemeOption[] {
  const zh = lang === 'zh';
  return [
    { id: FAMILY_DEFAULT_THEME, name: zh ? '跟随版式（默认）' : 'Follow layout (default)', group: 'card', palette: style.palette },
    ...CARD_THEMES.map((t): CardThemeOption => ({ id: t.id, name: t.name, group: 'card', palette: t.palette })),
    ...themes.map(
      (t): CardThemeOption => ({
        id: t.id,
        name: t.name,
        group: t.id.startsWith(IMAGERY_PREFIX) ? 'image' : 'base',
        palette: Object.hasOwn(details, t.id) ? paletteFromThemeDetail(details[t.id]) : paletteFromListing(t),
      }),
    ),
    { id: CUSTOM_THEME, name: zh ? '自定义配色' : 'Custom colors', group: 'custom', palette: customPalette },
  ];
}

export interface PaletteChoice {
  themeId: string;
  customPalette: CardPalette;
  /** The detail of the selected engine theme, when it has arrived. */
  selectedDetail: ThemeMeta | null;
}

/** The palette of every card frame for the given style and theme choice. */
export function resolveCardPalette(style: CardStyleDef, { themeId, customPalette, selectedDetail }: PaletteChoice): CardPalette {
  if (themeId === CUSTOM_THEME) return customPalette;
  const card = CARD_THEMES.find((t) => t.id === themeId);
  if (card) return card.palette;
  if (selectedDetail) return paletteFromThemeDetail(selectedDetail);
  return style.palette;
}

/** Whether the detail of this theme id is worth asking the host for. */
export const isEngineThemeChoice = (themeId: string): boolean =>
  themeId !== FAMILY_DEFAULT_THEME && themeId !== CUSTOM_THEME && !CARD_THEMES.some((t) => t.id === themeId);
