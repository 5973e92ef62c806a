// Closing the window while the article holds unsaved text, or while a write to the page's
// storage (a picture, the cards that show it) is still under way. The host is told whenever
// either changes; while it is guarded, a close request (the title bar's button, Ctrl+Q, the
// window manager) comes to the page as an event instead of closing: the page asks the user about
// unsaved text, and lets the pending writes land, for CLOSE_WAIT_MS at most, before it closes.
import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { invoke, isDesktopHost, listen, type UnlistenFn } from '../bridge';
import { hasPendingWrites, onPendingWritesChange, pendingWritesSettled } from '../services/stores/pendingWrites';

export const CLOSE_REQUESTED_EVENT = 'window-close-requested';

/** The longest a close waits for writes still under way; on a busy machine they take up to a second. */
export const CLOSE_WAIT_MS = 3000;

/** Closes the window without asking again. */
export const destroyWindow = (): Promise<void> => invoke('window:destroy');

const ignore = () => undefined;

/** Closes the window once the pending writes have landed, or after CLOSE_WAIT_MS. */
const closeAfterWrites = (): void => {
  void pendingWritesSettled(CLOSE_WAIT_MS)
    .then(destroyWindow)
    .catch(ignore);
};

export interface CloseGuard {
  /** The question is on screen. */
  asking: boolean;
  /** The user chose to close (after saving or without). */
  close: () => void;
  /** The user chose to stay. */
  cancel: () => void;
}

export function useCloseGuard(unsaved: boolean, hasUnsaved: () => boolean): CloseGuard {
  const [asking, setAsking] = useState(false);
  const writing = useSyncExternalStore(onPendingWritesChange, hasPendingWrites);
  const guarded = unsaved || writing;

  useEffect(() => {
    if (!isDesktopHost()) return;
    invoke('window:guard_close', { guarded }).catch(ignore);
  }, [guarded]);

  useEffect(() => {
    if (!isDesktopHost()) return;
    let stop: UnlistenFn | null = null;
    let live = true;
    listen(CLOSE_REQUESTED_EVENT, () => {
      // The guard may still be up for text saved a moment ago.
      if (hasUnsaved()) setAsking(true);
      else closeAfterWrites();
    }).then(
      (unlisten) => {
        if (live) stop = unlisten;
        else unlisten();
      },
      ignore,
    );
    return () => {
      live = false;
      stop?.();
    };
  }, [hasUnsaved]);

  const close = useCallback(() => {
    setAsking(false);
    closeAfterWrites();
  }, []);
  const cancel = useCallback(() => setAsking(false), []);
  return { asking, close, cancel };
}
