// Confirmation before the article is replaced by the sample and the draft removed.
import { BUTTON_STYLE } from './controls';

export function ResetDialog({ lang, onCancel, onConfirm }: { lang: string; onCancel: () => void; onConfirm: () => void }) {
  const zh = lang === 'zh';
  return (
    <div
      onClick={(e) => {
        if (e.target === e.currentTarget) onCancel();
      }}
      style={{ position: 'fixed', inset: 0, zIndex: 1200, background: 'rgba(0,0,0,0.56)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="article-reset-title"
        style={{
          maxWidth: 420,
          width: '100%',
          background: 'var(--bg-primary)',
          border: '1px solid var(--border)',
          borderRadius: 8,
          boxShadow: '0 20px 48px rgba(0,0,0,0.4)',
          padding: 20,
          display: 'flex',
          flexDirection: 'column',
          gap: 12,
        }}
      >
        <div id="article-reset-title" style={{ fontSize: 15, fontWeight: 600 }}>
          {zh ? '确认重置文章？' : 'Reset article?'}
        </div>
        <div style={{ fontSize: 13, color: 'var(--text-secondary)', lineHeight: 1.6 }}>
          {zh ? '当前内容和已保存的草稿将被示例内容替换，此操作无法撤销。' : 'The current content and saved draft will be replaced with the sample. This cannot be undone.'}
        </div>
        <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
          <button type="button" autoFocus onClick={onCancel} style={BUTTON_STYLE}>
            {zh ? '取消' : 'Cancel'}
          </button>
          <button type="button" onClick={onConfirm} style={{ ...BUTTON_STYLE, background: '#dc2626', color: '#fff', border: '1px solid #dc2626' }}>
            {zh ? '确认重置' : 'Reset'}
          </button>
        </div>
      </div>
    </div>
  );
}
