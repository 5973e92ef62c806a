// The live preview: a render 350 ms after the last change of any input, newest input wins.
import { useEffect, useRef, useState } from 'react';
import { gzhRender, gzhWrapPreview } from '../../services/hostCommands';
import { resolveImageRefs } from '../../services/imageStore';
import type { GzhReportDto } from '../../services/wireTypes';
import { createPreviewRenderer, type PreviewRenderer } from './previewRenderer';
import type { RenderInputs } from './renderArgs';

export interface PreviewState {
  report: GzhReportDto | null;
  previewPage: string;
  rendering: boolean;
}

export function usePreview(inputs: RenderInputs): PreviewState {
  const [report, setReport] = useState<GzhReportDto | null>(null);
  const [previewPage, setPreviewPage] = useState('');
  const [rendering, setRendering] = useState(false);
  const renderer = useRef<PreviewRenderer | null>(null);

  useEffect(() => {
    const r = createPreviewRenderer({
      resolveImages: resolveImageRefs,
      render: gzhRender,
      wrapPreview: gzhWrapPreview,
      onReport: setReport,
      onPreview: setPreviewPage,
      onRendering: setRendering,
      onError: (error) => console.error(error),
    });
    renderer.current = r;
    return () => {
      r.dispose();
      if (renderer.current === r) renderer.current = null;
    };
  }, []);

  const {
    markdown,
    themeId,
    keywordMode,
    aiKeywords,
    author,
    bio,
    fullwidthPunct,
    autoNumber,
    toc,
    overridden,
    themeDetail,
    previewTitle,
  } = inputs;

  useEffect(() => {
    renderer.current?.schedule({
      markdown,
      themeId,
      keywordMode,
      aiKeywords,
      author,
      bio,
      fullwidthPunct,
      autoNumber,
      toc,
      overridden,
      themeDetail,
      previewTitle,
    });
  }, [markdown, themeId, keywordMode, aiKeywords, author, bio, fullwidthPunct, autoNumber, toc, overridden, themeDetail, previewTitle]);

  return { report, previewPage, rendering };
}
