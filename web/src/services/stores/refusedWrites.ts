// Writes of the persisted stores that local storage refused, by key: the change lives in memory
// only and would be gone after a restart, so the page says so. Each store writes its whole state
// every time, so a later write of the same key that lands holds the refused change as well and
// clears the key.
import { create } from 'zustand';
import { errorMessage } from '../lib/errorText';
import type { I18nDictionary } from '../lib/i18n';

export interface RefusedWrite {
  /** The storage's quota refused it. */
  full: boolean;
  message: string;
}

export interface RefusedWritesState {
  /** The refused keys, the latest refusal last. */
  refused: Readonly<Record<string, RefusedWrite>>;
  /** The page-wide notice was closed; the next refusal shows it again. */
  dismissed: boolean;
  dismiss: () => void;
}

export const useRefusedWrites = create<RefusedWritesState>()((set) => ({
  refused: {},
  dismissed: false,
  dismiss: () => set({ dismissed: true }),
}));

export const isQuotaError = (error: unknown): boolean =>
  typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'QuotaExceededError';

export function noteWriteRefused(key: string, error: unknown): void {
  const { [key]: _earlier, ...others } = useRefusedWrites.getState().refused;
  useRefusedWrites.setState({ refused: { ...others, [key]: { full: isQuotaError(error), message: errorMessage(error) } }, dismissed: false });
}

export function noteWriteLanded(key: string): void {
  const { refused } = useRefusedWrites.getState();
  if (!(key in refused)) return;
  const { [key]: _kept, ...others } = refused;
  useRefusedWrites.setState({ refused: others });
}

/** The latest refusal still standing, or null. */
export function latestRefusal(refused: Readonly<Record<string, RefusedWrite>>): RefusedWrite | null {
  const all = Object.values(refused);
  return all.length > 0 ? all[all.length - 1] : null;
}

/** What the page says about a refused write, in the dictionary's language. */
export function refusalText(t: I18nDictionary, refusal: RefusedWrite): string {
  return refusal.full ? t.common.storageFull : t.common.notKept(refusal.message);
}
