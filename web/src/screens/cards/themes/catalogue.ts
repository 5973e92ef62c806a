// The engine's article themes as the card studio offers them: the list, every theme's detail, and
// the detail of the selected one. Failures are silent: without the host only the card palettes
// and custom colours are offered.
import { useEffect, useRef, useState } from 'react';
import { getThemeDetail, listThemes } from '../../../services/host/hostCommands';
import type { ThemeMeta, ThemeMetaList } from '../../../services/host/wireTypes';
import { isEngineThemeChoice } from './palette';

export interface ThemeCatalogue {
  themes: ThemeMetaList[];
  details: Record<string, ThemeMeta>;
}

export const EMPTY_CATALOGUE: ThemeCatalogue = { themes: [], details: {} };

const isDetail = (value: unknown): value is ThemeMeta =>
  typeof value === 'object' && value !== null && typeof (value as ThemeMeta).id === 'string';

/** The list and the detail of every listed theme; any failure gives the empty catalogue. */
export async function loadThemeCatalogue(): Promise<ThemeCatalogue> {
  try {
    const themes = await listThemes();
    if (!Array.isArray(themes)) return EMPTY_CATALOGUE;
    const answers = await Promise.all(themes.map((t) => getThemeDetail(t.id)));
    const details: Record<string, ThemeMeta> = {};
    themes.forEach((t, i) => {
      const detail = answers[i];
      if (isDetail(detail)) details[t.id] = detail;
    });
    return { themes, details };
  } catch {
    return EMPTY_CATALOGUE;
  }
}

/** The catalogue, loaded once when the caller mounts. */
export function useThemeCatalogue(): ThemeCatalogue {
  const [catalogue, setCatalogue] = useState<ThemeCatalogue>(EMPTY_CATALOGUE);
  useEffect(() => {
    let live = true;
    void loadThemeCatalogue().then((loaded) => {
      if (live) setCatalogue(loaded);
    });
    return () => {
      live = false;
    };
  }, []);
  return catalogue;
}

/**
 * The detail of the selected theme, asked for whenever the id changes. Family default, custom
 * and the card palettes need none; until an engine theme's answer arrives the previous detail
 * stays, and only the answer for the latest id is taken.
 */
export function useSelectedThemeDetail(themeId: string): ThemeMeta | null {
  const [detail, setDetail] = useState<ThemeMeta | null>(null);
  const latest = useRef(0);
  useEffect(() => {
    const request = ++latest.current;
    if (!isEngineThemeChoice(themeId)) {
      setDetail(null);
      return;
    }
    const take = (value: ThemeMeta | null) => {
      if (request === latest.current) setDetail(value);
    };
    getThemeDetail(themeId).then(
      (value) => take(isDetail(value) ? value : null),
      () => take(null),
    );
  }, [themeId]);
  return detail;
}
