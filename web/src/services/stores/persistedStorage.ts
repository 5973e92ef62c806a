// The local-storage envelope shared by the page's persisted stores: one key holds
// {"state": …, "version": 0}; an envelope of another version is not loaded.
import type { PersistStorage, StorageValue } from 'zustand/middleware';
import { noteWriteLanded, noteWriteRefused } from './refusedWrites';

export const STORE_VERSION = 0;

/** What local storage holds for the page's origin in this web view, in bytes. */
export const LOCAL_STORAGE_QUOTA_BYTES = 5 * 1024 * 1024;

/**
 * The bytes a key or a value takes of that quota: one a character when every character is
 * Latin-1, else two for each, however the text was made.
 */
export function storageBytes(text: string): number {
  return /[\u0100-\uffff]/.test(text) ? text.length * 2 : text.length;
}

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    // A web view that refuses storage access throws here; the store then lives in memory.
    return null;
  }
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Reads one envelope; anything that is not a loadable envelope counts as nothing stored. */
export function readEnvelope(key: string): StorageValue<Record<string, unknown>> | null {
  const storage = localStorageOrNull();
  if (!storage) return null;
  let text: string | null;
  try {
    text = storage.getItem(key);
  } catch {
    return null;
  }
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isPlainObject(parsed) || !isPlainObject(parsed.state)) return null;
  if (typeof parsed.version === 'number' && parsed.version !== STORE_VERSION) return null;
  return { state: parsed.state, version: STORE_VERSION };
}

export function writeEnvelope(key: string, state: unknown): void {
  const storage = localStorageOrNull();
  if (!storage) return;
  try {
    storage.setItem(key, JSON.stringify({ state, version: STORE_VERSION }));
  } catch (error) {
    // Quota exceeded or storage gone: the in-memory state stays authoritative, and the page
    // says that it will not outlive a restart.
    noteWriteRefused(key, error);
    return;
  }
  noteWriteLanded(key);
}

/** A persist storage that writes and reads the envelope synchronously. */
export function envelopeStorage<S>(): PersistStorage<S> {
  return {
    getItem: (name) => readEnvelope(name) as StorageValue<S> | null,
    setItem: (name, value) => writeEnvelope(name, value.state),
    removeItem: (name) => {
      try {
        localStorageOrNull()?.removeItem(name);
      } catch {
        // nothing to do
      }
    },
  };
}

/**
 * Top-level merge of a stored state over the current one. Only the named members are taken,
 * and only when `accept` says their value has a usable shape, so stored junk can neither
 * replace an action nor put a wrong type where the page expects a list or a record.
 */
export function mergeStoredMembers<S extends object>(
  stored: unknown,
  current: S,
  accept: Partial<Record<keyof S, (value: unknown) => boolean>>,
): S {
  if (!isPlainObject(stored)) return current;
  const next: S = { ...current };
  for (const key of Object.keys(accept) as (keyof S)[]) {
    const check = accept[key];
    if (!check || !Object.prototype.hasOwnProperty.call(stored, key)) continue;
    const value = stored[key as string];
    if (check(value)) (next as Record<keyof S, unknown>)[key] = value;
  }
  return next;
}

export const isRecord = isPlainObject;
