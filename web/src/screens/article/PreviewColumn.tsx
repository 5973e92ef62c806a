// The preview column: article actions, status line, the sandboxed preview frame and the
// report's messages; or, collapsed, a narrow button that opens it again.
import { useLayoutEffect, useRef, type CSSProperties } from 'react';
import { readArticle, updateArticle, updateDocument, type ShownArticle } from './frameUpdate';
import type { GzhReportDto } from '../../services/host/wireTypes';
import { BUTTON_STYLE, ONE_LINE } from './controls';
import type { ArticleTexts } from './texts';
import type { ToastState } from './toast';
import type { PreviewPage } from './usePreview';

export function statusLine(report: GzhReportDto | null, rendering: boolean, t: ArticleTexts, failure: string | null = null): string {
  if (rendering) return t.rendering;
  // The counts of an older report would describe text the editor no longer shows.
  if (failure !== null) return t.renderFailed;
  if (!report) return '';
  return 'leaf ' + report.leaf_count + ' · ' + t.errors + ' ' + report.errors.length + ' · ' + t.warnings + ' ' + report.warnings.length;
}

/** A performance mark set each time the preview frame shows a new page. */
export const PREVIEW_SHOWN_MARK = 'article-preview-shown';
/** A performance measure of the newest update of the frame in place. */
export const PREVIEW_UPDATE_MEASURE = 'article-render-frame-update';

function markShown(): void {
  performance.clearMarks(PREVIEW_SHOWN_MARK);
  performance.mark(PREVIEW_SHOWN_MARK);
}

const FRAME_STYLE: CSSProperties = { width: '100%', height: '100%', border: 'none', background: '#fff', display: 'block' };

/**
 * The sandboxed frame of the preview page: no scripts, no forms, no popups. It shares the page's
 * origin so that it can show the pictures' object URLs and be brought to a new page in place
 * (the reader's place in it stays); a page with another head is loaded afresh.
 */
function PreviewFrame({ page }: { page: PreviewPage }) {
  const frame = useRef<HTMLIFrameElement>(null);
  // Whether the frame holds a loaded document of one of these pages; the page it is loading;
  // and the reading of the document it holds for updates of the article alone (null where the
  // page has none).
  const loaded = useRef(false);
  const loading = useRef<PreviewPage | null>(null);
  const shown = useRef<ShownArticle | null>(null);
  useLayoutEffect(() => {
    const f = frame.current;
    if (!f) return;
    const doc = f.contentDocument;
    const start = performance.now();
    if (loaded.current && doc !== null && doc.URL === 'about:srcdoc') {
      const inPlace = shown.current !== null && page.article !== null ? updateArticle(doc, shown.current, page.article) : null;
      if (inPlace !== null || updateDocument(doc, page.text)) {
        shown.current = inPlace ?? (page.article !== null ? readArticle(doc, page.article) : null);
        performance.clearMeasures(PREVIEW_UPDATE_MEASURE);
        performance.measure(PREVIEW_UPDATE_MEASURE, { start, end: performance.now() });
        markShown();
        return;
      }
    }
    loaded.current = false;
    loading.current = page;
    shown.current = null;
    f.setAttribute('srcdoc', page.text);
  }, [page]);
  const onLoad = () => {
    const f = frame.current;
    const doc = f?.contentDocument ?? null;
    const page = loading.current;
    if (f?.hasAttribute('srcdoc') && page !== null) {
      loaded.current = true;
      shown.current = doc !== null && page.article !== null ? readArticle(doc, page.article) : null;
      markShown();
    }
  };
  return <iframe ref={frame} title="preview" sandbox="allow-same-origin" onLoad={onLoad} style={FRAME_STYLE} />;
}

export function CollapsedPreviewButton({ t, onExpand }: { t: ArticleTexts; onExpand: () => void }) {
  return (
    <button
      type="button"
      title={t.expand}
      onClick={onExpand}
      style={{
        width: 28,
        height: '100%',
        flexShrink: 0,
        background: 'var(--bg-secondary)',
        border: 'none',
        borderLeft: '1px solid var(--border)',
        color: 'var(--text-muted)',
        fontSize: 12,
        writingMode: 'vertical-rl',
        letterSpacing: 4,
        cursor: 'pointer',
        padding: 0,
      }}
    >
      {t.preview}
    </button>
  );
}

// The header's texts never wrap inside themselves. The buttons and the message area share one
// wrapping row: where the column is too narrow for all of them, the message area moves to the
// next line first, then the reset button, so every label stays whole down to the narrowest
// preview; a button that still does not fit on a line of its own ends in an ellipsis (the
// tooltip shows it whole), the download button first.
const HEADER_BUTTON: CSSProperties = { ...ONE_LINE, flex: '0 1 auto' };
const PRIMARY_BUTTON: CSSProperties = {
  ...HEADER_BUTTON,
  background: 'var(--accent)',
  color: '#fff',
  border: 'none',
  borderRadius: 6,
  padding: '7px 14px',
  fontSize: 13,
  fontWeight: 600,
  cursor: 'pointer',
};
const MESSAGE_AREA_MIN = 96;

export function PreviewColumn({
  t,
  report,
  failure,
  previewPage,
  rendering,
  toast,
  onCopy,
  onDownloadHtml,
  onReset,
  onCollapse,
}: {
  t: ArticleTexts;
  report: GzhReportDto | null;
  failure: string | null;
  previewPage: PreviewPage | null;
  rendering: boolean;
  toast: ToastState | null;
  onCopy: () => void;
  onDownloadHtml: () => void;
  onReset: () => void;
  onCollapse: () => void;
}) {
  const messages = report ? report.errors.length + report.warnings.length : 0;
  const status = statusLine(report, rendering, t, failure);
  return (
    <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
      <div
        data-testid="article-preview-header"
        style={{ display: 'flex', alignItems: 'flex-start', gap: 10, padding: '8px 12px', borderBottom: '1px solid var(--border)', minWidth: 0 }}
      >
        <div style={{ flex: '1 1 auto', minWidth: 0, display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 10 }}>
          <button type="button" title={t.copy} onClick={onCopy} style={PRIMARY_BUTTON}>
            {t.copy}
          </button>
          <button type="button" title={t.downloadHtml} onClick={onDownloadHtml} style={{ ...BUTTON_STYLE, ...HEADER_BUTTON, flexShrink: 100 }}>
            {t.downloadHtml}
          </button>
          <button
            type="button"
            title={t.reset}
            onClick={onReset}
            style={{ ...BUTTON_STYLE, ...HEADER_BUTTON, flexShrink: 0, color: '#dc2626', border: '1px solid #ef444466', background: '#ef44440d' }}
          >
            {t.reset}
          </button>
          {/* Takes the free room (it is the spacer too); the status line gives way before the message. */}
          <div style={{ flex: '1 1 ' + MESSAGE_AREA_MIN + 'px', minWidth: 0, minHeight: 30, display: 'flex', alignItems: 'center', gap: 10 }}>
            {toast && (
              <span data-testid="article-toast" title={toast.message} style={{ ...ONE_LINE, flex: '0 1 auto', fontSize: 12, color: toast.error ? '#ef4444' : '#059669' }}>
                {toast.message}
              </span>
            )}
            <span
              data-testid="article-status"
              title={status}
              style={{ ...ONE_LINE, flex: '0 1000 auto', fontSize: 12, color: failure !== null && !rendering ? '#ef4444' : 'var(--text-muted)' }}
            >
              {status}
            </span>
          </div>
        </div>
        <button
          type="button"
          title={t.collapse}
          aria-label={t.collapse}
          onClick={onCollapse}
          style={{ border: 'none', background: 'none', color: 'var(--text-secondary)', fontSize: 16, cursor: 'pointer', flexShrink: 0, height: 30 }}
        >
          ✕
        </button>
      </div>
      <div style={{ flex: 1, minHeight: 0, overflow: 'auto' }}>
        {previewPage !== null && <PreviewFrame page={previewPage} />}
      </div>
      {(failure !== null || (report && messages > 0)) && (
        <div data-testid="article-messages" style={{ maxHeight: 160, overflowY: 'auto', borderTop: '1px solid var(--border)', padding: 10, fontSize: 12 }}>
          {/* While the newest render has failed, the older report's messages no longer apply. */}
          {failure !== null ? (
            <div data-testid="article-render-failure" style={{ color: '#ef4444', marginBottom: 4 }}>
              {'❌ ' + t.renderFailed + ': ' + failure}
            </div>
          ) : (
            <>
              {report?.errors.map((message, i) => (
                <div key={'e' + i} style={{ color: '#ef4444', marginBottom: 4 }}>
                  {'❌ ' + message}
                </div>
              ))}
              {report?.warnings.map((message, i) => (
                <div key={'w' + i} style={{ color: '#f59e0b', marginBottom: 4 }}>
                  {'⚠️ ' + message}
                </div>
              ))}
            </>
          )}
        </div>
      )}
    </div>
  );
}
