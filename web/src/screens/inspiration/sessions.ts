// Chat sessions as the history keeps them, and the rules for saving and redoing a reply.
import type { ChatMessage } from '../../services/llm/types';
import { messageText } from './thinkBlock';

export interface ChatSession {
  id: string;
  title: string;
  createdAt: number;
  updatedAt: number;
  messages: ChatMessage[];
  entityId: string | null;
}

export const HISTORY_LIMIT = 100;
export const HISTORY_PANEL_ROWS = 20;
const TITLE_LENGTH = 40;

// Titles and rows are cut by characters, not UTF-16 units, so no emoji is cut in half.
export const firstChars = (text: string, n: number): string => Array.from(text).slice(0, n).join('');

export function newSessionId(now: number, random: () => number = Math.random): string {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  let tail = '';
  for (let i = 0; i < 4; i++) tail += alphabet[Math.floor(random() * 36) % 36];
  return 'session-' + now + '-' + tail;
}

export function sessionTitle(prompt: string): string {
  return prompt === '' ? 'New chat' : firstChars(prompt, TITLE_LENGTH);
}

export function buildSession(
  identity: { id: string; createdAt: number },
  messages: ChatMessage[],
  prompt: string,
  entityId: string | null,
  now: number,
): ChatSession {
  return {
    id: identity.id,
    title: sessionTitle(prompt),
    createdAt: identity.createdAt,
    updatedAt: now,
    messages: messages.map((m) => ({ role: m.role, content: messageText(m.content) })),
    entityId,
  };
}

/** The history after a save: replaced in place, or put first and cut to the limit. */
export function upsertInto(sessions: ChatSession[], session: ChatSession): ChatSession[] {
  const at = sessions.findIndex((s) => s.id === session.id);
  if (at >= 0) return sessions.map((s, i) => (i === at ? session : s));
  return [session, ...sessions].slice(0, HISTORY_LIMIT);
}

/** The history row's text: the first message's first 40 characters and "...". */
export function historyRowText(session: ChatSession): string {
  const first = Array.isArray(session.messages) ? session.messages[0] : undefined;
  return firstChars(messageText(first?.content), TITLE_LENGTH) + '...';
}

/** What a redo sends again: the last user prompt and the history before it, or null. */
export function redoTarget(messages: ChatMessage[]): { prompt: string; history: ChatMessage[] } | null {
  const n = messages.length;
  if (n < 2 || messages[n - 1].role !== 'assistant' || messages[n - 2].role !== 'user') return null;
  return { prompt: messageText(messages[n - 2].content).trim(), history: messages.slice(0, n - 2) };
}
