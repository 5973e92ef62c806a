// The conversation: one bubble per message and, while a reply streams, the reply so far.
// Loaded on demand with the Markdown renderer, after the home view is on screen.
import { useEffect, useRef } from 'react';
import type { ChatMessage } from '../../services/types';
import { ChatBubble } from './ChatBubble';
import { splitThinkBlock } from './thinkBlock';

export interface MessageListProps {
  messages: ChatMessage[];
  streamingText: string;
  sending: boolean;
  onRedo: () => void;
}

// A reply still inside its think block has the think box's own caret.
const withCaret = (text: string): string => (splitThinkBlock(text).isThinking ? text : text + '▌');

export default function MessageList({ messages, streamingText, sending, onRedo }: MessageListProps) {
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [messages, streamingText]);
  const last = messages.length - 1;
  const bubbles = messages.map((message, i) => (
    <ChatBubble key={i} message={message} showActions={i === last && message.role === 'assistant' && !sending} onRedo={onRedo} />
  ));
  // In the same list and under the key of the message it becomes, so that the finished reply
  // keeps the pieces already drawn instead of being drawn again from the start.
  if (sending && streamingText !== '') {
    bubbles.push(<ChatBubble key={messages.length} message={{ role: 'assistant', content: withCaret(streamingText) }} />);
  }
  return (
    <div className="inspiration-messages">
      {bubbles}
      <div ref={end} className="inspiration-messages-end" />
    </div>
  );
}
