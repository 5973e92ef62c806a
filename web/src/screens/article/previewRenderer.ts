// Debounced preview renders in which the newest input wins: a render that ends after a newer
// one has started is dropped, so a slow early answer never replaces a later preview.
import type { GzhRenderArgs, GzhReportDto } from '../../services/wireTypes';
import { buildRenderArgs, type RenderInputs } from './renderArgs';

export const RENDER_DEBOUNCE_MS = 350;

export interface PreviewRendererDeps {
  resolveImages: (markdown: string) => Promise<string>;
  render: (args: GzhRenderArgs) => Promise<GzhReportDto>;
  wrapPreview: (html: string, title: string) => Promise<string>;
  onReport: (report: GzhReportDto) => void;
  onPreview: (page: string) => void;
  onRendering: (rendering: boolean) => void;
  onError: (error: unknown) => void;
}

export interface PreviewRenderer {
  /** Restarts the pause; the render runs with these inputs when it ends. */
  schedule(inputs: RenderInputs): void;
  /** One render now; resolves when it has ended (or was overtaken). */
  renderNow(inputs: RenderInputs): Promise<void>;
  /** Clears the pending pause and drops every render still running. */
  dispose(): void;
}

export function createPreviewRenderer(deps: PreviewRendererDeps, delayMs: number = RENDER_DEBOUNCE_MS): PreviewRenderer {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let latest = 0;
  let disposed = false;

  const clearTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  async function renderNow(inputs: RenderInputs): Promise<void> {
    if (disposed) return;
    const ticket = ++latest;
    const current = () => !disposed && ticket === latest;
    deps.onRendering(true);
    try {
      const markdown = await deps.resolveImages(inputs.markdown);
      if (!current()) return;
      const report = await deps.render(buildRenderArgs(inputs, markdown));
      if (!current()) return;
      deps.onReport(report);
      const page = await deps.wrapPreview(report.html, inputs.previewTitle);
      if (!current()) return;
      deps.onPreview(page);
    } catch (error) {
      if (current()) deps.onError(error);
    } finally {
      if (current()) deps.onRendering(false);
    }
  }

  return {
    schedule(inputs) {
      if (disposed) return;
      clearTimer();
      timer = setTimeout(() => {
        timer = null;
        void renderNow(inputs);
      }, delayMs);
    },
    renderNow,
    dispose() {
      disposed = true;
      clearTimer();
    },
  };
}
