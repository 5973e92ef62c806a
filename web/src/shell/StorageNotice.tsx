// A page-wide word that a change of the settings, the language or the chat's context could not
// be stored: it shows now and would be gone after a restart. The title bar changes the theme
// and the language with no dialog open, so the word stands over whichever screen is shown.
import type { CSSProperties } from 'react';
import { useI18n } from '../services/stores/languageStore';
import { latestRefusal, refusalText, useRefusedWrites } from '../services/stores/refusedWrites';

const NOTICE_STYLE: CSSProperties = {
  position: 'absolute',
  top: 12,
  left: '50%',
  transform: 'translateX(-50%)',
  zIndex: 50,
  width: 'min(560px, calc(100% - 160px))',
  boxSizing: 'border-box',
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  padding: '6px 6px 6px 12px',
  border: '1px solid var(--border)',
  borderLeft: '3px solid var(--accent)',
  borderRadius: 6,
  background: 'var(--bg-input)',
  color: 'var(--text-secondary)',
  boxShadow: '0 6px 20px rgba(0, 0, 0, 0.25)',
  fontSize: 12,
  lineHeight: 1.5,
};

const CLOSE_STYLE: CSSProperties = {
  flex: 'none',
  border: 'none',
  background: 'none',
  color: 'var(--text-secondary)',
  cursor: 'pointer',
  fontSize: 12,
  width: 22,
  height: 22,
};

export function StorageNotice() {
  const t = useI18n();
  const refusal = useRefusedWrites((s) => (s.dismissed ? null : latestRefusal(s.refused)));
  const dismiss = useRefusedWrites((s) => s.dismiss);
  if (!refusal) return null;
  return (
    <div role="alert" style={NOTICE_STYLE} data-testid="storage-notice">
      <span style={{ flex: 1, minWidth: 0 }}>{refusalText(t, refusal)}</span>
      <button type="button" style={CLOSE_STYLE} aria-label={t.common.close} title={t.common.close} onClick={dismiss}>
        ✕
      </button>
    </div>
  );
}
