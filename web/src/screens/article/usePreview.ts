// The live preview: a render 350 ms after the last change of any input, newest input wins.
import { useCallback, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { gzhRender, gzhWrapPreview } from '../../services/host/hostCommands';
import { loadLocalImage } from '../../services/stores/imageStore';
import { createPicturePreparer } from './pictureStandIns';
import { createPreviewPictures } from './previewPictures';
import type { GzhReportDto } from '../../services/host/wireTypes';
import type { ArticlePage } from './frameUpdate';
import { createPreviewRenderer, type PreviewRenderer, type RenderOutcome } from './previewRenderer';
import type { RenderInputs } from './renderArgs';

/** The preview page, and where it was put together around the article, its parts. */
export interface PreviewPage {
  text: string;
  article: ArticlePage | null;
}

export interface PreviewState {
  report: GzhReportDto | null;
  previewPage: PreviewPage | null;
  rendering: boolean;
  /** The failure text of the newest render, while it stands. */
  failure: string | null;
  /** The newest render's outcome; null before the first has ended. */
  outcome: () => RenderOutcome | null;
  /** Renders what is pending now and gives the outcome for the newest input. */
  settle: () => Promise<RenderOutcome | null>;
}

/** The object of an earlier render while every field of `value` is the same (Object.is) as there. */
function useFieldwiseStable<T extends object>(value: T): T {
  const kept = useRef(value);
  const before = kept.current as Record<string, unknown>;
  const now = value as Record<string, unknown>;
  const keys = Object.keys(now);
  const same = keys.length === Object.keys(before).length && keys.every((key) => Object.is(before[key], now[key]));
  if (!same) kept.current = value;
  return kept.current;
}

/**
 * `takeChangeBegan` gives, once, when the newest change of the inputs began where that was
 * before it reached this hook (an edit the editor took a while to apply); null where unknown.
 */
export function usePreview(inputs: RenderInputs, takeChangeBegan?: () => number | null): PreviewState {
  const [report, setReport] = useState<GzhReportDto | null>(null);
  const [previewPage, setPreviewPage] = useState<PreviewPage | null>(null);
  const [rendering, setRendering] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const renderer = useRef<PreviewRenderer | null>(null);

  useEffect(() => {
    const pictures = createPreviewPictures();
    // A render's results reach the screen together when it ends (its report, page and status
    // in one update), and at once rather than in a later task.
    const results: (() => void)[] = [];
    const r = createPreviewRenderer({
      preparePictures: createPicturePreparer(loadLocalImage),
      render: gzhRender,
      wrapPreview: gzhWrapPreview,
      pictures,
      onReport: (report) => results.push(() => setReport(report)),
      onPreview: (text, article) => results.push(() => setPreviewPage({ text, article })),
      onRendering: (now) => {
        if (now) {
          setRendering(true);
          return;
        }
        const updates = results.splice(0);
        flushSync(() => {
          for (const update of updates) update();
          setRendering(false);
        });
      },
      onError: (error) => console.error(error),
      onOutcome: (outcome) => results.push(() => setFailure(outcome.failure)),
    });
    renderer.current = r;
    return () => {
      r.dispose();
      pictures.dispose();
      if (renderer.current === r) renderer.current = null;
    };
  }, []);

  // The caller builds a new inputs object every render; a render is scheduled only when one of
  // its fields changed.
  const current = useFieldwiseStable(inputs);
  useEffect(() => {
    renderer.current?.schedule(current, takeChangeBegan?.());
  }, [takeChangeBegan, current]);

  const outcome = useCallback(() => renderer.current?.outcome() ?? null, []);
  const settle = useCallback(() => renderer.current?.settle() ?? Promise.resolve(null), []);
  return { report, previewPage, rendering, failure, outcome, settle };
}
