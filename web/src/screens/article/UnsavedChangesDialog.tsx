// Asked when the window is about to close while the editor holds text that was never saved:
// save the draft and close, close without saving, or stay.
import { useState } from 'react';
import { BUTTON_STYLE, DANGER_BUTTON_STYLE } from './controls';
import { DialogFrame } from './DialogFrame';
import { saveArticleText } from './session';
import { articleTexts } from './texts';

export function UnsavedChangesDialog({ lang, onClose, onCancel }: { lang: string; onClose: () => void; onCancel: () => void }) {
  const t = articleTexts(lang);
  const [failure, setFailure] = useState('');
  const save = () => {
    const written = saveArticleText();
    if (written.ok) onClose();
    else setFailure(t.saveFailed + ': ' + written.reason);
  };
  return (
    <DialogFrame
      titleId="article-unsaved-title"
      title={t.unsavedTitle}
      text={
        <>
          {t.unsavedText}
          {failure !== '' && (
            <span role="alert" data-testid="unsaved-failure" style={{ display: 'block', marginTop: 8, color: '#ef4444' }}>
              {failure}
            </span>
          )}
        </>
      }
      onOverlayClick={onCancel}
    >
      <button type="button" autoFocus onClick={onCancel} style={BUTTON_STYLE}>
        {t.unsavedCancel}
      </button>
      <button type="button" onClick={onClose} style={DANGER_BUTTON_STYLE}>
        {t.unsavedDiscard}
      </button>
      <button type="button" onClick={save} style={{ ...BUTTON_STYLE, background: 'var(--accent)', color: '#fff', border: '1px solid var(--accent)' }}>
        {t.unsavedSave}
      </button>
    </DialogFrame>
  );
}
