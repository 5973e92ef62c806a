// Geometry and colours of the theme carousel.
import type { ThemeMeta, ThemeMetaList } from '../../services/wireTypes';

export const IMAGERY_PREFIX = 'zuvi-';

export function galleryIndex(themes: ThemeMetaList[], selectedId: string): number {
  const at = themes.findIndex((t) => t.id === selectedId);
  return at < 0 ? 0 : at;
}

/** The index d steps away around the ring, or null with no themes. */
export function steppedIndex(current: number, d: number, count: number): number | null {
  if (count === 0) return null;
  return (((current + d + count) % count) + count) % count;
}

/** Signed distance of position i from the current one, around the ring. */
export function ringOffset(i: number, current: number, count: number): number {
  let o = i - current;
  if (o > count / 2) o -= count;
  if (o < -count / 2) o += count;
  return o;
}

export interface ThumbnailPlacement {
  transform: string;
  zIndex: number;
  top: number;
  opacity: number;
  visible: boolean;
}

export function thumbnailPlacement(offset: number, selected: boolean): ThumbnailPlacement {
  const h = Math.abs(offset);
  const visible = h <= 2;
  return {
    transform:
      'translateX(calc(-50% + ' + offset * 82 + 'px)) translateZ(' + -h * 75 + 'px) rotateY(' + offset * -38 + 'deg) scale(' +
      +(1 - h * 0.08).toFixed(4) + ')',
    zIndex: 10 - h,
    top: selected ? 4 : 15,
    opacity: visible ? (selected ? 1 : 0.72) : 0,
    visible,
  };
}

export function thumbnailFrame(selected: boolean, primary: string): { border: string; boxShadow: string } {
  return selected
    ? { border: '2px solid ' + primary, boxShadow: '0 16px 32px -12px ' + primary + '99, 0 0 0 3px ' + primary + '22' }
    : { border: '1px solid rgba(148,163,184,0.35)', boxShadow: '0 12px 24px -14px rgba(0,0,0,0.75)' };
}

/** A wheel step: none for small movements, else +1 for a positive deltaY and -1 otherwise. */
export function wheelStep(deltaY: number): number {
  if (Math.abs(deltaY) < 10) return 0;
  return deltaY > 0 ? 1 : -1;
}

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
