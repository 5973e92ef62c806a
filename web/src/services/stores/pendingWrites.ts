// Writes to the page's storage that have begun and not yet landed. The web view drops a write
// still under way when its window goes, so closing waits for them, for a short while at most.

const pending = new Set<Promise<unknown>>();
const listeners = new Set<() => void>();

function changed(): void {
  for (const listener of listeners) listener();
}

/** Counts the write as pending until it settles; gives it back. */
export function trackWrite<T>(write: Promise<T>): Promise<T> {
  pending.add(write);
  if (pending.size === 1) changed();
  const done = () => {
    pending.delete(write);
    if (pending.size === 0) changed();
  };
  write.then(done, done);
  return write;
}

export const hasPendingWrites = (): boolean => pending.size > 0;

/** Tells the listener whenever writes begin to be pending or all have landed; gives the unsubscribe function. */
export function onPendingWritesChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/**
 * Settles once no write is pending (writes begun meanwhile count too), or after `withinMs`,
 * whichever comes first; it never rejects.
 */
export function pendingWritesSettled(withinMs: number): Promise<void> {
  if (pending.size === 0) return Promise.resolve();
  return new Promise((resolve) => {
    const finish = () => {
      clearTimeout(timer);
      stop();
      resolve();
    };
    const timer = setTimeout(finish, withinMs);
    const stop = onPendingWritesChange(() => {
      if (pending.size === 0) finish();
    });
  });
}
