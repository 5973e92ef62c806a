// The chat history, persisted under "my-app-chat-history": at most 100 sessions, newest first.
// Local storage holds about 5 MB here; when a write is refused, the oldest sessions are left
// out until the rest fits, and the session being saved is never one of them.
import { create } from 'zustand';
import { persist, type PersistStorage } from 'zustand/middleware';
import { envelopeStorage, isRecord, mergeStoredMembers, STORE_VERSION } from '../../services/stores/persistedStorage';
import { upsertInto, type ChatSession } from './sessions';

export const HISTORY_STORAGE_KEY = 'my-app-chat-history';

export interface ChatHistoryState {
  sessions: ChatSession[];
  upsertSession: (session: ChatSession) => void;
}

/**
 * The longest history that `write` accepts, dropping the oldest sessions first but never the
 * one with `keepId`. Gives the sessions written, or null when not even the kept one fits (the
 * stored history then stays as it was).
 */
export function fitHistory(
  sessions: ChatSession[],
  keepId: string | null,
  write: (sessions: ChatSession[]) => boolean,
): ChatSession[] | null {
  if (write(sessions)) return sessions;
  const droppable = sessions.map((s, i) => (s.id === keepId ? -1 : i)).filter((i) => i >= 0);
  const without = (k: number): ChatSession[] => {
    const gone = new Set(droppable.slice(droppable.length - k));
    return sessions.filter((_, i) => !gone.has(i));
  };
  // The fewest drops that fit: a binary search, since each try writes the whole text.
  let lo = 1;
  let hi = droppable.length;
  let best: number | null = null;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (write(without(mid))) {
      best = mid;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  if (best === null) return null;
  // A refused write leaves the stored text as it was, so the last accepted one stands.
  return without(best);
}

function storage(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

/** The id of the session the last upsert saved: the one a refused write must keep. */
let savingId: string | null = null;

const writeSessions = (name: string) => (sessions: ChatSession[]): boolean => {
  const target = storage();
  if (!target) return true;
  try {
    target.setItem(name, JSON.stringify({ state: { sessions }, version: STORE_VERSION }));
    return true;
  } catch {
    return false;
  }
};

function historyStorage(): PersistStorage<{ sessions: ChatSession[] }> {
  const base = envelopeStorage<{ sessions: ChatSession[] }>();
  return {
    ...base,
    setItem: (name, value) => {
      const sessions = value.state.sessions;
      const kept = fitHistory(sessions, savingId, writeSessions(name));
      // Keep the list in memory the same as the stored one, so the panel shows what a restart
      // would show. The conversation on screen is the screen's own and stays.
      if (kept && kept.length < sessions.length) {
        queueMicrotask(() => useChatHistoryStore.setState({ sessions: kept }));
      }
    },
  };
}

const isSession = (v: unknown): v is ChatSession =>
  isRecord(v) && typeof v.id === 'string' && Array.isArray(v.messages) && typeof v.createdAt === 'number';

export const useChatHistoryStore = create<ChatHistoryState>()(
  persist(
    (set) => ({
      sessions: [] as ChatSession[],
      upsertSession: (session) => {
        savingId = session.id;
        set((s) => ({ sessions: upsertInto(s.sessions, session) }));
      },
    }),
    {
      name: HISTORY_STORAGE_KEY,
      version: 0,
      storage: historyStorage(),
      partialize: (s) => ({ sessions: s.sessions }),
      merge: (stored, current) => {
        const merged = mergeStoredMembers(stored, current, { sessions: Array.isArray });
        return { ...merged, sessions: merged.sessions.filter(isSession) };
      },
    },
  ),
);
