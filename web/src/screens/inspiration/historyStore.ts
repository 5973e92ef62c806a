// The chat history, stored under "my-app-chat-history": at most 100 sessions, newest first.
// Local storage holds about 5 MB here. Each save writes the whole history at once; when the
// write is refused, nothing changes, neither what is stored nor the list in memory. So a
// conversation too large to keep never takes the others' place, now or at a later save, and
// the list in memory is always the one a restart would read.
import { create } from 'zustand';
import {
  isRecord,
  LOCAL_STORAGE_QUOTA_BYTES,
  mergeStoredMembers,
  readEnvelope,
  storageBytes,
  STORE_VERSION,
} from '../../services/stores/persistedStorage';
import { upsertInto, type ChatSession } from './sessions';

export const HISTORY_STORAGE_KEY = 'my-app-chat-history';

/**
 * How a save went. A refused one is "tooLarge" when the conversation would not fit even in an
 * otherwise empty storage, and "storageFull" when what else is stored (drafts, cards, the other
 * conversations) leaves it no room.
 */
export type HistorySave = 'saved' | 'storageFull' | 'tooLarge';

export interface ChatHistoryState {
  sessions: ChatSession[];
  /** Saves `session`; unless "saved", nothing was saved. */
  upsertSession: (session: ChatSession) => HistorySave;
}

function storage(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

const historyText = (sessions: ChatSession[]): string => JSON.stringify({ state: { sessions }, version: STORE_VERSION });

/** Writes the whole history; false when the storage refuses it (the stored text then stays as it was). */
export function writeHistory(sessions: ChatSession[]): boolean {
  const target = storage();
  // Without storage the history lives in memory only.
  if (!target) return true;
  try {
    target.setItem(HISTORY_STORAGE_KEY, historyText(sessions));
    return true;
  } catch {
    return false;
  }
}

/**
 * Whether a history of `session` alone would fit in local storage holding nothing else. Worked
 * out from the sizes, the way the web view counts them, rather than by trying: a full storage
 * has no room for a trial, and freeing some would put what is stored at risk.
 */
export function fitsInEmptyStorage(session: ChatSession): boolean {
  return storageBytes(HISTORY_STORAGE_KEY) + storageBytes(historyText([session])) <= LOCAL_STORAGE_QUOTA_BYTES;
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
    if (!writeHistory(next)) return fitsInEmptyStorage(session) ? 'storageFull' : 'tooLarge';
    set({ sessions: next });
    return 'saved';
  },
}));
