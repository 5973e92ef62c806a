// A reasoning model's think block: collapsed once the model has finished thinking, open and
// blinking while it still thinks.
import { useState } from 'react';
import { useI18n } from '../../services/stores/languageStore';

export function ThinkingBox({ content, thinking }: { content: string; thinking: boolean }) {
  const t = useI18n();
  const [open, setOpen] = useState(false);
  if (content.trim() === '' && !thinking) return null;
  const head = (thinking ? '🤔 ' + t.copilot.thinkingStream : '💭 ' + t.copilot.thoughtProcess) + ' ' + (open ? '▲' : '▼');
  return (
    <div className="chat-thinking-box">
      <button type="button" className="chat-thinking-head" aria-expanded={open || thinking} onClick={() => setOpen((o) => !o)}>
        {head}
      </button>
      {(open || thinking) && (
        <div className="chat-thinking-body">
          {content}
          {thinking && <span className="blink">▌</span>}
        </div>
      )}
    </div>
  );
}
