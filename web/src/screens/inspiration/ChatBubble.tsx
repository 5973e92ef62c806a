// One message of the inspiration chat: the user's bubble on the right, the reply on the left
// as GitHub-flavoured Markdown with its think block apart.
import { Fragment, memo, useEffect, useMemo, useRef, useState } from 'react';
import ReactMarkdown, { type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { AiUsageMark } from '../../services/AiUsageMark';
import { useI18n, useLanguageStore } from '../../services/languageStore';
import type { ChatMessage } from '../../services/types';
import { copyPlainText } from './copyText';
import { growMarkdownPieces } from './markdownBlocks';
import { messageText, splitThinkBlock } from './thinkBlock';
import { ThinkingBox } from './ThinkingBox';

const COPIED_MS = 1600;
const PLUGINS = [remarkGfm];
// The size of the pieces a reply is drawn in: the last one is parsed again on every frame while
// the reply streams, the others once.
const PIECE_CHARS = 600;
// Links open outside the program's window instead of replacing the page.
const COMPONENTS: Components = {
  a: ({ node: _node, ...props }) => <a {...props} target="_blank" rel="noreferrer noopener" />,
};

export const Markdown = memo(function Markdown({ text }: { text: string }) {
  return (
    <ReactMarkdown remarkPlugins={PLUGINS} components={COMPONENTS}>
      {text}
    </ReactMarkdown>
  );
});

/**
 * A reply in pieces: while it streams, and when it is complete, only its last piece is parsed
 * again; the pieces before it keep their rendering. The line break between two pieces is the
 * one the renderer puts between two blocks, so the pieces make the same page as the whole.
 */
export function ReplyMarkdown({ text }: { text: string }) {
  // The pieces of the text drawn before: a growing text is cut again only from its end. Any
  // earlier pieces give the right result, so a render that is thrown away does no harm.
  const drawn = useRef<readonly string[]>([]);
  const pieces = useMemo(() => growMarkdownPieces(text, PIECE_CHARS, drawn.current), [text]);
  drawn.current = pieces;
  return (
    <>
      {pieces.map((group, i) => (
        <Fragment key={i}>
          {i > 0 && '\n'}
          <Markdown text={group} />
        </Fragment>
      ))}
    </>
  );
}

export interface ChatBubbleProps {
  message: ChatMessage;
  showActions?: boolean;
  onRedo?: () => void;
}

function CopyButton({ text }: { text: string }) {
  const t = useI18n();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async () => {
    if (!(await copyPlainText(text))) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  const label = copied ? t.copilot.copied : t.copilot.copy;
  return (
    <button type="button" className="chat-action-button chat-copy-button" title={label} aria-label={label} onClick={() => void copy()}>
      <span aria-hidden="true">{copied ? '✓' : '□'}</span>
      <span>{label}</span>
    </button>
  );
}

export const ChatBubble = memo(function ChatBubble({ message, showActions = false, onRedo }: ChatBubbleProps) {
  const t = useI18n();
  const lang = useLanguageStore((s) => s.lang);
  const text = messageText(message.content);
  if (message.role === 'user') {
    return (
      <div className="chat-message chat-message-user">
        <div className="chat-user-bubble">
          <Markdown text={text} />
        </div>
      </div>
    );
  }
  const { thinkContent, visibleContent, isThinking } = splitThinkBlock(text);
  return (
    <div className="chat-message chat-message-assistant">
      <div className="chat-assistant-content">
        <ThinkingBox content={thinkContent} thinking={isThinking} />
        <div className="chat-markdown">
          <ReplyMarkdown text={visibleContent} />
        </div>
        {showActions && (
          <div className="chat-response-actions">
            <CopyButton text={visibleContent} />
            <button
              type="button"
              className="chat-action-button ai-action-button"
              title={t.copilot.redo}
              aria-label={t.copilot.redo}
              onClick={onRedo}
            >
              <span aria-hidden="true">↻</span>
              <AiUsageMark lang={lang} />
              <span>{t.copilot.redo}</span>
            </button>
          </div>
        )}
      </div>
    </div>
  );
});
