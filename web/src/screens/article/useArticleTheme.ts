// Theme list, the selected theme's detail with the user's edits, and the annotation style.
import { useCallback, useEffect, useRef, useState } from 'react';
import { getThemeDetail, listThemes } from '../../services/host/hostCommands';
import type { ThemeMeta, ThemeMetaList } from '../../services/host/wireTypes';
import {
  annotationStyleFromTheme,
  annotationStyleToCss,
  DEFAULT_ANNOTATION_STYLE,
  type AnnotationStyle,
} from './annotationStyle';
import { createLatestRequest } from './latestRequest';

export const DEFAULT_THEME_ID = 'wexa-green';

export interface ArticleThemeState {
  themes: ThemeMetaList[];
  details: Record<string, ThemeMeta>;
  selectedId: string;
  setSelectedId: (id: string) => void;
  themeDetail: ThemeMeta | null;
  overridden: boolean;
  annotationStyle: AnnotationStyle;
  updateThemeDetail: (changes: Partial<ThemeMeta>) => void;
  setAnnotationStyle: (changes: Partial<AnnotationStyle>) => void;
  resetThemeDetail: () => void;
}

export function useArticleTheme(): ArticleThemeState {
  const [themes, setThemes] = useState<ThemeMetaList[]>([]);
  const [details, setDetails] = useState<Record<string, ThemeMeta>>({});
  const [selectedId, setSelectedId] = useState(DEFAULT_THEME_ID);
  const [themeDetail, setThemeDetail] = useState<ThemeMeta | null>(null);
  const [overridden, setOverridden] = useState(false);
  const [annotationStyle, setAnnotationStyleState] = useState<AnnotationStyle>(DEFAULT_ANNOTATION_STYLE);
  const detailRequest = useRef(createLatestRequest());
  const styleRef = useRef(annotationStyle);
  styleRef.current = annotationStyle;

  useEffect(() => {
    let live = true;
    (async () => {
      const list = await listThemes();
      if (!live || !Array.isArray(list)) return;
      setThemes(list);
      if (list.length > 0) setSelectedId((id) => (list.some((t) => t.id === id) ? id : list[0].id));
      const answers = await Promise.all(list.map((t) => getThemeDetail(t.id)));
      if (!live) return;
      const map: Record<string, ThemeMeta> = {};
      for (const detail of answers) if (detail) map[detail.id] = detail;
      setDetails(map);
    })().catch((error: unknown) => console.error(error));
    return () => {
      live = false;
    };
  }, []);

  // Only the answer for the newest selection (or reset) counts; an older one arriving late
  // would otherwise put the previous theme's detail under the new id.
  useEffect(() => {
    if (!selectedId) return;
    const isCurrent = detailRequest.current.begin();
    getThemeDetail(selectedId).then(
      (detail) => {
        if (!isCurrent()) return;
        setThemeDetail(detail);
        if (detail) setAnnotationStyleState(annotationStyleFromTheme(detail));
        setOverridden(false);
      },
      (error: unknown) => console.error(error),
    );
  }, [selectedId]);

  useEffect(() => () => detailRequest.current.cancel(), []);

  const detailRef = useRef(themeDetail);
  detailRef.current = themeDetail;

  const updateThemeDetail = useCallback((changes: Partial<ThemeMeta>) => {
    if (!detailRef.current) return;
    const next = { ...detailRef.current, ...changes };
    detailRef.current = next;
    setThemeDetail(next);
    setOverridden(true);
  }, []);

  const setAnnotationStyle = useCallback(
    (changes: Partial<AnnotationStyle>) => {
      const next = { ...styleRef.current, ...changes };
      styleRef.current = next;
      setAnnotationStyleState(next);
      updateThemeDetail({ underline_css: annotationStyleToCss(next), rule_color: next.color });
    },
    [updateThemeDetail],
  );

  const resetThemeDetail = useCallback(() => {
    setOverridden(false);
    const isCurrent = detailRequest.current.begin();
    getThemeDetail(selectedId).then(
      (detail) => {
        if (isCurrent()) setThemeDetail(detail);
      },
      (error: unknown) => console.error(error),
    );
  }, [selectedId]);

  return {
    themes,
    details,
    selectedId,
    setSelectedId,
    themeDetail,
    overridden,
    annotationStyle,
    updateThemeDetail,
    setAnnotationStyle,
    resetThemeDetail,
  };
}
