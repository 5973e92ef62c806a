// Geometry and colours of the theme carousel.
import type { ThemeMeta, ThemeMetaList } from '../../services/host/wireTypes';
import { ringFrame, ringPlacement, selectedPosition, type RingPlacement } from '../../services/lib/ringGallery';

export const IMAGERY_PREFIX = 'zuvi-';

export { ringOffset, steppedIndex, wheelStep } from '../../services/lib/ringGallery';

export const galleryIndex = (themes: ThemeMetaList[], selectedId: string): number => selectedPosition(themes, selectedId);

export interface ThumbnailPlacement extends RingPlacement {
  top: number;
}

export function thumbnailPlacement(offset: number, selected: boolean): ThumbnailPlacement {
  return { ...ringPlacement(offset, selected), top: selected ? 4 : 15 };
}

export const thumbnailFrame = ringFrame;

export function themeGroups(themes: ThemeMetaList[]): { base: ThemeMetaList[]; imagery: ThemeMetaList[] } {
  return {
    base: themes.filter((t) => !t.id.startsWith(IMAGERY_PREFIX)),
    imagery: themes.filter((t) => t.id.startsWith(IMAGERY_PREFIX)),
  };
}

export interface ThumbnailColors {
  primary: string;
  lightBg: string;
  lightTag: string;
  title: string;
  body: string;
  darkText: string;
}

export function thumbnailColors(theme: ThemeMetaList, detail: ThemeMeta | null | undefined): ThumbnailColors {
  const primary = detail ? detail.primary : theme.primary;
  const title = detail ? detail.title_color : primary;
  return {
    primary,
    lightBg: detail ? detail.light_bg : '#F8FAFC',
    lightTag: detail ? detail.light_tag : primary,
    title,
    body: detail ? detail.body_color : '#475569',
    darkText: detail ? detail.dark_text : title,
  };
}

export interface ThumbnailLook {
  fluorite: boolean;
  paper: boolean;
  topRule: boolean;
  bottomRule: boolean;
}

export function thumbnailLook(id: string): ThumbnailLook {
  const base = id.startsWith(IMAGERY_PREFIX) ? id.slice(IMAGERY_PREFIX.length) : id;
  return {
    fluorite: base === 'fluorite',
    paper: ['apricot-paper', 'plain-paper', 'gold-foil', 'bamboo-slip'].includes(base),
    topRule: ['red-annotation', 'cinnabar'].includes(base),
    bottomRule: ['apricot-paper', 'plain-paper', 'gold-foil'].includes(base),
  };
}
