// What the WeRead panel remembers across restarts: the search text, the open book and its
// ticked notes, as one JSON object under "quorvel-weread-state".

export const WEREAD_PANEL_STATE_KEY = 'quorvel-weread-state';

export interface WereadPanelState {
  query: string;
  selectedBookId: string | null;
  selectedNoteIds: string[];
}

export const DEFAULT_PANEL_STATE: WereadPanelState = { query: '', selectedBookId: null, selectedNoteIds: [] };

/** The stored state; each field of the wrong type, or anything unreadable, gives its default. */
export function loadWereadPanelState(): WereadPanelState {
  let parsed: unknown;
  try {
    const text = localStorage.getItem(WEREAD_PANEL_STATE_KEY);
    parsed = text === null ? {} : JSON.parse(text);
  } catch {
    return { ...DEFAULT_PANEL_STATE, selectedNoteIds: [] };
  }
  const v = typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  return {
    query: typeof v.query === 'string' ? v.query : '',
    selectedBookId: typeof v.selectedBookId === 'string' ? v.selectedBookId : null,
    selectedNoteIds: Array.isArray(v.selectedNoteIds) ? v.selectedNoteIds.filter((id): id is string => typeof id === 'string') : [],
  };
}

/**
 * Writes `base` with `partial` laid over it; gives the whole state meant to be stored and
 * whether storage took it. `base` defaults to what is stored. A refused write (storage full
 * or unavailable) throws nothing: the caller keeps the returned state in memory and hands it
 * back as the base of its next write, so a later write stores everything at once.
 */
export function saveWereadPanelState(
  partial: Partial<WereadPanelState>,
  base: WereadPanelState = loadWereadPanelState(),
): { state: WereadPanelState; written: boolean } {
  const state = { ...base, ...partial };
  try {
    localStorage.setItem(WEREAD_PANEL_STATE_KEY, JSON.stringify(state));
    return { state, written: true };
  } catch {
    return { state, written: false };
  }
}
