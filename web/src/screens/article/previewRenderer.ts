// Debounced preview renders in which the newest input wins: a render that ends after a newer
// one has started is dropped, so a slow early answer never replaces a later preview.
import { errorMessage } from '../../services/lib/errorText';
import type { GzhRenderArgs, GzhReportDto } from '../../services/host/wireTypes';
import { randomNonce, type PreparedText } from './pictureStandIns';
import type { ArticlePage } from './frameUpdate';
import type { PreviewPictures } from './previewPictures';
import { buildRenderArgs, type RenderInputs } from './renderArgs';

export const RENDER_DEBOUNCE_MS = 350;

/** A performance mark set each time a render had to send the pictures in full. */
export const FULL_TEXT_RENDER_MARK = 'article-render-full-text';

/**
 * Performance measures of the newest render's steps (each replaces the one before), read by the
 * keystroke figures.
 */
export const RENDER_STEP_MEASURES = {
  prepare: 'article-render-prepare',
  render: 'article-render-call',
  wrap: 'article-render-wrap',
} as const;

function measureStep(name: string, start: number): void {
  performance.clearMeasures(name);
  performance.measure(name, { start, end: performance.now() });
}

/** How the newest render ended: its report (null when no report came back) and its failure. */
export interface RenderOutcome {
  report: GzhReportDto | null;
  failure: string | null;
}

export interface PreviewRendererDeps {
  /** The editor text made ready for the engine: pictures resolved, or standing in for. */
  preparePictures: (markdown: string) => Promise<PreparedText>;
  render: (args: GzhRenderArgs) => Promise<GzhReportDto>;
  wrapPreview: (html: string, title: string) => Promise<string>;
  /** Where given, the preview page names pictures by these URLs instead of their data URLs. */
  pictures?: PreviewPictures;
  onReport: (report: GzhReportDto) => void;
  /** The page, and where it was put together around the article, its parts. */
  onPreview: (page: string, article: ArticlePage | null) => void;
  onRendering: (rendering: boolean) => void;
  onError: (error: unknown) => void;
  /** Once per render that was not overtaken, when it has ended. */
  onOutcome?: (outcome: RenderOutcome) => void;
}

export interface PreviewRenderer {
  /**
   * Restarts the pause; the render runs with these inputs when it ends. The pause is counted
   * from `changedAt` (a `performance.now()` time) where the change began before this call, as
   * an edit of a long text does while the editor applies it; else from now.
   */
  schedule(inputs: RenderInputs, changedAt?: number | null): void;
  /** One render now; resolves when it has ended (or was overtaken). */
  renderNow(inputs: RenderInputs): Promise<void>;
  /** The outcome of the newest render that has ended; null before the first. */
  outcome(): RenderOutcome | null;
  /**
   * Runs a pending render at once and waits until no render is pending or running, so the
   * outcome belongs to the newest input; null once disposed.
   */
  settle(): Promise<RenderOutcome | null>;
  /** Clears the pending pause and drops every render still running. */
  dispose(): void;
}

/** The report with an html that is put together on first reading, and kept. */
function withArticleHtml(rendered: GzhReportDto, html: () => string): GzhReportDto {
  let made: string | null = null;
  return {
    errors: rendered.errors,
    warnings: rendered.warnings,
    leaf_count: rendered.leaf_count,
    get html() {
      made ??= html();
      return made;
    },
  };
}

/** What is left of a pause of `delayMs` begun at `changedAt` (none given: begun `now`). */
export function pauseLeft(delayMs: number, changedAt: number | null | undefined, now: number): number {
  if (changedAt == null || !(changedAt <= now)) return delayMs;
  return Math.max(0, delayMs - (now - changedAt));
}

export function createPreviewRenderer(deps: PreviewRendererDeps, delayMs: number = RENDER_DEBOUNCE_MS): PreviewRenderer {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pendingInputs: RenderInputs | null = null;
  let running: Promise<void> | null = null;
  let last: RenderOutcome | null = null;
  let latest = 0;
  let disposed = false;
  // The page around the article depends on the title alone: it is asked for once per title,
  // around a marker, and put together here for each render.
  let shell: { title: string; parts: [string, string] | null } | null = null;

  async function askShell(title: string): Promise<[string, string] | null> {
    const marker = 'qvpage' + randomNonce() + 'z';
    const split = (await deps.wrapPreview(marker, title)).split(marker);
    const parts: [string, string] | null = split.length === 2 ? [split[0], split[1]] : null;
    shell = { title, parts };
    return parts;
  }

  const clearTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    pendingInputs = null;
  };

  async function run(ticket: number, inputs: RenderInputs): Promise<void> {
    const current = () => !disposed && ticket === latest;
    let report: GzhReportDto | null = null;
    let failure: string | null = null;
    deps.onRendering(true);
    try {
      let start = performance.now();
      const prepared = await deps.preparePictures(inputs.markdown);
      if (!current()) return;
      measureStep(RENDER_STEP_MEASURES.prepare, start);
      start = performance.now();
      const rendered = await deps.render(buildRenderArgs(inputs, prepared.markdown));
      if (!current()) return;
      measureStep(RENDER_STEP_MEASURES.render, start);
      const pictures = deps.pictures;
      // The preview's article: the pictures by their object URLs where there are any. The
      // report's own html, with the data URLs, is put together only when it is read (by copy
      // and export): for photos that is megabytes the preview does not need.
      let body =
        pictures === undefined ? prepared.restore(rendered.html) : prepared.restoreWith(rendered.html, (h, p) => pictures.urlFor(h, p));
      if (body === null) {
        // The stand-ins did not come back as they were sent: the whole text goes instead.
        performance.mark(FULL_TEXT_RENDER_MARK);
        report = await deps.render(buildRenderArgs(inputs, prepared.direct()));
        if (!current()) return;
        body = report.html;
      } else if (pictures === undefined || prepared.standIns === 0) {
        report = { ...rendered, html: body };
      } else {
        // The same stand-ins were just found in this html, so putting the payloads back succeeds.
        report = withArticleHtml(rendered, () => prepared.restore(rendered.html) as string);
      }
      deps.onReport(report);
      start = performance.now();
      // A known shell is used at once, so that the report and the page reach the screen together.
      let parts: [string, string] | null;
      if (shell?.title === inputs.previewTitle) parts = shell.parts;
      else {
        parts = await askShell(inputs.previewTitle);
        if (!current()) return;
      }
      let page: string;
      let article: ArticlePage | null = null;
      if (parts !== null) {
        article = { before: parts[0], article: body, after: parts[1] };
        page = parts[0] + body + parts[1];
      } else {
        page = await deps.wrapPreview(body, inputs.previewTitle);
      }
      if (!current()) return;
      measureStep(RENDER_STEP_MEASURES.wrap, start);
      deps.onPreview(page, article);
      pictures?.sweep();
    } catch (error) {
      if (!current()) return;
      failure = errorMessage(error);
      deps.onError(error);
    } finally {
      if (current()) {
        last = { report, failure };
        deps.onOutcome?.(last);
        deps.onRendering(false);
      }
    }
  }

  function renderNow(inputs: RenderInputs): Promise<void> {
    if (disposed) return Promise.resolve();
    const started = run(++latest, inputs);
    running = started;
    void started.finally(() => {
      if (running === started) running = null;
    });
    return started;
  }

  return {
    schedule(inputs, changedAt) {
      if (disposed) return;
      clearTimer();
      pendingInputs = inputs;
      timer = setTimeout(
        () => {
          timer = null;
          pendingInputs = null;
          void renderNow(inputs);
        },
        pauseLeft(delayMs, changedAt, performance.now()),
      );
    },
    renderNow,
    outcome: () => last,
    async settle() {
      for (;;) {
        if (disposed) return null;
        if (pendingInputs !== null) {
          const inputs = pendingInputs;
          clearTimer();
          await renderNow(inputs);
        } else if (running !== null) {
          await running;
        } else {
          return last;
        }
      }
    },
    dispose() {
      disposed = true;
      clearTimer();
    },
  };
}
