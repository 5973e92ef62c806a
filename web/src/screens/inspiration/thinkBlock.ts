// Separates a reasoning model's think block from the reply it precedes.

export interface ThinkSplit {
  thinkContent: string;
  visibleContent: string;
  isThinking: boolean;
}

const OPEN = '<think>';
const CLOSE = '</think>';

export function splitThinkBlock(text: string): ThinkSplit {
  const start = text.indexOf(OPEN);
  if (start < 0) return { thinkContent: '', visibleContent: text, isThinking: false };
  const bodyStart = start + OPEN.length;
  const end = text.indexOf(CLOSE, bodyStart);
  if (end < 0) {
    return { thinkContent: text.slice(bodyStart), visibleContent: text.slice(0, start), isThinking: true };
  }
  return {
    thinkContent: text.slice(bodyStart, end),
    visibleContent: text.slice(0, start) + text.slice(end + CLOSE.length),
    isThinking: false,
  };
}

/** A message's content as text: other values by their text form, a missing one as empty. */
export function messageText(content: unknown): string {
  if (typeof content === 'string') return content;
  if (content === undefined || content === null) return '';
  if (typeof content === 'object') {
    try {
      return JSON.stringify(content);
    } catch {
      return String(content);
    }
  }
  return String(content);
}
