// The conversation: one bubble per message and, while a reply streams, the reply so far.
// Loaded on demand with the Markdown renderer, after the home view is on screen.
import { useEffect, useRef } from 'react';
import type { ChatMessage } from '../../services/llm/types';
import { ChatBubble } from './ChatBubble';
import { LONG_TEXT_CLASS } from './textPieces';
import { splitThinkBlock } from './thinkBlock';
export { warmUpMarkdown } from './ChatBubble';

export interface MessageListProps {
  messages: ChatMessage[];
  streamingText: string;
  sending: boolean;
  onRedo: () => void;
}

// How near the bottom the list counts as at the bottom, for following what is drawn there.
const BOTTOM_SLACK_PX = 48;

const inThinkBox = (record: MutationRecord): boolean => {
  const node = record.target;
  const element = node instanceof Element ? node : node.parentElement;
  return element?.closest('.chat-thinking-box') != null;
};

// A reply still inside its think block has the think box's own caret.
const withCaret = (text: string): string => (splitThinkBlock(text).isThinking ? text : text + '▌');

export default function MessageList({ messages, streamingText, sending, onRedo }: MessageListProps) {
  const list = useRef<HTMLDivElement>(null);
  // Whether the list follows its bottom: until the user scrolls up, and again from a new
  // message or a scroll back down.
  const following = useRef(true);

  const streaming = useRef(sending);
  streaming.current = sending;

  useEffect(() => {
    const el = list.current;
    if (!el) return undefined;
    const follow = (records: MutationRecord[] = []) => {
      if (!following.current) return;
      // A think box opened or closed by the user once the reply is in moves nothing.
      if (!streaming.current && records.length > 0 && records.every(inThinkBox)) return;
      el.scrollTop = el.scrollHeight;
    };
    // A window made smaller (or narrower, so the text grows taller) keeps the bottom in view too,
    // and so does a long message whose pieces take their real height once laid out.
    const resized = typeof ResizeObserver === 'undefined' ? undefined : new ResizeObserver(() => follow());
    resized?.observe(el);
    const watchLongTexts = () => el.querySelectorAll('.' + LONG_TEXT_CLASS).forEach((box) => resized?.observe(box));
    // Everything drawn, also a reply's pieces drawn after its stream has ended.
    const observer = new MutationObserver((records) => {
      watchLongTexts();
      follow(records);
    });
    observer.observe(el, { childList: true, subtree: true, characterData: true });
    watchLongTexts();
    follow();
    return () => {
      observer.disconnect();
      resized?.disconnect();
    };
  }, []);

  // A prompt sent, or another conversation opened, is followed from its bottom.
  // (The reply that ends a send keeps the place the user scrolled to.)
  const sent = messages.length - (messages.at(-1)?.role === 'user' ? 0 : 1);
  const conversation = messages[0];
  useEffect(() => {
    following.current = true;
    const el = list.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [conversation, sent]);

  const onScroll = () => {
    const el = list.current;
    if (el) following.current = el.scrollHeight - el.scrollTop - el.clientHeight <= BOTTOM_SLACK_PX;
  };

  const last = messages.length - 1;
  const bubbles = messages.map((message, i) => (
    <ChatBubble key={i} message={message} showActions={i === last && message.role === 'assistant' && !sending} onRedo={onRedo} />
  ));
  // In the same list and under the key of the message it becomes, so that the finished reply
  // keeps the pieces already drawn instead of being drawn again from the start.
  if (sending && streamingText !== '') {
    bubbles.push(<ChatBubble key={messages.length} message={{ role: 'assistant', content: withCaret(streamingText) }} streaming />);
  }
  return (
    <div ref={list} className="inspiration-messages" onScroll={onScroll}>
      {bubbles}
      <div className="inspiration-messages-end" />
    </div>
  );
}
