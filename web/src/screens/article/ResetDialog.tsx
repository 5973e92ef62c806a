// Confirmation before the article is replaced by the sample and the draft removed.
import { BUTTON_STYLE, DANGER_BUTTON_STYLE } from './controls';
import { DialogFrame } from './DialogFrame';

export function ResetDialog({ lang, onCancel, onConfirm }: { lang: string; onCancel: () => void; onConfirm: () => void }) {
  const zh = lang === 'zh';
  return (
    <DialogFrame
      titleId="article-reset-title"
      title={zh ? '确认重置文章？' : 'Reset article?'}
      text={zh ? '当前内容和已保存的草稿将被示例内容替换，此操作无法撤销。' : 'The current content and saved draft will be replaced with the sample. This cannot be undone.'}
      onOverlayClick={onCancel}
    >
      <button type="button" autoFocus onClick={onCancel} style={BUTTON_STYLE}>
        {zh ? '取消' : 'Cancel'}
      </button>
      <button type="button" onClick={onConfirm} style={DANGER_BUTTON_STYLE}>
        {zh ? '确认重置' : 'Reset'}
      </button>
    </DialogFrame>
  );
}
