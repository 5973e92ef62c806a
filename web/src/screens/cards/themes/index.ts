export { CardThemeGallery, type CardThemeGalleryLabels, type CardThemeGalleryProps } from './CardThemeGallery';
export { CustomPaletteEditor } from './CustomPaletteEditor';
export { PaletteTile } from './PaletteTile';
export { EMPTY_CATALOGUE, loadThemeCatalogue, useSelectedThemeDetail, useThemeCatalogue, type ThemeCatalogue } from './catalogue';
export {
  CUSTOM_THEME,
  FAMILY_DEFAULT_THEME,
  cardThemeOptions,
  isEngineThemeChoice,
  paletteFromThemeDetail,
  resolveCardPalette,
  type CardThemeGroup,
  type CardThemeOption,
  type PaletteChoice,
  type ThemeOptionInputs,
} from './palette';
