// Thin wrappers of the engine commands; a rejection reaches the caller unchanged.
import { invoke } from '../../bridge';
import type { GzhRenderArgs, GzhReportDto, LumoraPlanArgs, LumoraPlanResult, ThemeMeta, ThemeMetaList } from './wireTypes';

export { isDesktopHost } from '../../bridge';

export const listThemes = (): Promise<ThemeMetaList[]> => invoke<ThemeMetaList[]>('list_themes');

/** null for an id that names no theme. */
export const getThemeDetail = (themeId: string): Promise<ThemeMeta | null> =>
  invoke<ThemeMeta | null>('get_theme_detail', { themeId });

export const gzhRender = (args: GzhRenderArgs): Promise<GzhReportDto> => invoke<GzhReportDto>('gzh_render', { args });

export const gzhWrapPreview = (html: string, title: string): Promise<string> =>
  invoke<string>('gzh_wrap_preview', { html, title });

export const lumoraPlan = (args: LumoraPlanArgs): Promise<LumoraPlanResult> =>
  invoke<LumoraPlanResult>('lumora_plan', { args });
