// The chat history, stored under "my-app-chat-history": at most 100 sessions, newest first.
// Local storage holds about 5 MB here. Each save writes the whole history at once; when the
// write is refused, nothing changes, neither what is stored nor the list in memory. So a
// conversation too large to keep never takes the others' place, now or at a later save, and
// the list in memory is always the one a restart would read.
import { create } from 'zustand';
import { isRecord, mergeStoredMembers, readEnvelope, STORE_VERSION } from '../../services/stores/persistedStorage';
import { upsertInto, type ChatSession } from './sessions';

export const HISTORY_STORAGE_KEY = 'my-app-chat-history';

export interface ChatHistoryState {
  sessions: ChatSession[];
  /** Saves `session`; false when the history with it does not fit and nothing was saved. */
  upsertSession: (session: ChatSession) => boolean;
}

function storage(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

/** Writes the whole history; false when the storage refuses it (the stored text then stays as it was). */
export function writeHistory(sessions: ChatSession[]): boolean {
  const target = storage();
  // Without storage the history lives in memory only.
  if (!target) return true;
  try {
    target.setItem(HISTORY_STORAGE_KEY, JSON.stringify({ state: { sessions }, version: STORE_VERSION }));
    return true;
  } catch {
    return false;
  }
}

const isSession = (v: unknown): v is ChatSession =>
  isRecord(v) && typeof v.id === 'string' && Array.isArray(v.messages) && typeof v.createdAt === 'number';

function storedSessions(): ChatSession[] {
  const merged = mergeStoredMembers(readEnvelope(HISTORY_STORAGE_KEY)?.state, { sessions: [] as unknown[] }, { sessions: Array.isArray });
  return merged.sessions.filter(isSession);
}

export const useChatHistoryStore = create<ChatHistoryState>()((set, get) => ({
  sessions: storedSessions(),
  upsertSession: (session) => {
    const next = upsertInto(get().sessions, session);
    if (!writeHistory(next)) return false;
    set({ sessions: next });
    return true;
  },
}));
