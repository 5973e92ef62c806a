// A page-wide word that a change of the settings, the language or the chat's context could not
// be stored: it shows now and would be gone after a restart. The title bar changes the theme
// and the language with no dialog open, so the word stands above whichever screen is shown.
import type { CSSProperties } from 'react';
import { useI18n } from '../services/stores/languageStore';
import { latestRefusal, refusalText, useRefusedWrites } from '../services/stores/refusedWrites';

// A strip under the title bar rather than over the screen, so that it covers none of its controls.
const NOTICE_STYLE: CSSProperties = {
  flex: 'none',
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  padding: '5px 8px 5px 12px',
  borderBottom: '1px solid var(--border)',
  borderLeft: '3px solid var(--accent)',
  background: 'var(--bg-input)',
  color: 'var(--text-secondary)',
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
