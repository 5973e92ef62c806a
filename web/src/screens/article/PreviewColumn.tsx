// The preview column: article actions, status line, the sandboxed preview frame and the
// report's messages; or, collapsed, a narrow button that opens it again.
import type { GzhReportDto } from '../../services/wireTypes';
import { BUTTON_STYLE } from './controls';
import type { ArticleTexts } from './texts';
import type { ToastState } from './toast';

export function statusLine(report: GzhReportDto | null, rendering: boolean, t: ArticleTexts): string {
  if (rendering) return t.rendering;
  if (!report) return '';
  return 'leaf ' + report.leaf_count + ' · ' + t.errors + ' ' + report.errors.length + ' · ' + t.warnings + ' ' + report.warnings.length;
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

export function PreviewColumn({
  t,
  report,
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
  previewPage: string;
  rendering: boolean;
  toast: ToastState | null;
  onCopy: () => void;
  onDownloadHtml: () => void;
  onReset: () => void;
  onCollapse: () => void;
}) {
  const messages = report ? report.errors.length + report.warnings.length : 0;
  return (
    <div style={{ flex: 1, minWidth: 0, display: 'flex', flexDirection: 'column' }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10, padding: '8px 12px', borderBottom: '1px solid var(--border)' }}>
        <button
          type="button"
          onClick={onCopy}
          style={{ background: 'var(--accent)', color: '#fff', border: 'none', borderRadius: 6, padding: '7px 14px', fontSize: 13, fontWeight: 600, cursor: 'pointer' }}
        >
          {t.copy}
        </button>
        <button type="button" onClick={onDownloadHtml} style={BUTTON_STYLE}>
          {t.downloadHtml}
        </button>
        <button type="button" onClick={onReset} style={{ ...BUTTON_STYLE, color: '#dc2626', border: '1px solid #ef444466', background: '#ef44440d' }}>
          {t.reset}
        </button>
        {toast && (
          <span data-testid="article-toast" style={{ fontSize: 12, color: toast.error ? '#ef4444' : '#059669' }}>
            {toast.message}
          </span>
        )}
        <span data-testid="article-status" style={{ fontSize: 12, color: 'var(--text-muted)' }}>
          {statusLine(report, rendering, t)}
        </span>
        <div style={{ flex: 1 }} />
        <button
          type="button"
          title={t.collapse}
          aria-label={t.collapse}
          onClick={onCollapse}
          style={{ border: 'none', background: 'none', color: 'var(--text-secondary)', fontSize: 16, cursor: 'pointer' }}
        >
          ✕
        </button>
      </div>
      <div style={{ flex: 1, minHeight: 0, overflow: 'auto' }}>
        {previewPage !== '' && (
          <iframe title="preview" srcDoc={previewPage} sandbox="allow-scripts" style={{ width: '100%', height: '100%', border: 'none', background: '#fff', display: 'block' }} />
        )}
      </div>
      {report && messages > 0 && (
        <div data-testid="article-messages" style={{ maxHeight: 160, overflowY: 'auto', borderTop: '1px solid var(--border)', padding: 10, fontSize: 12 }}>
          {report.errors.map((message, i) => (
            <div key={'e' + i} style={{ color: '#ef4444', marginBottom: 4 }}>
              {'❌ ' + message}
            </div>
          ))}
          {report.warnings.map((message, i) => (
            <div key={'w' + i} style={{ color: '#f59e0b', marginBottom: 4 }}>
              {'⚠️ ' + message}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
