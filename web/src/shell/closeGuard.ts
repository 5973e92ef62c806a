// Closing the window while the article holds unsaved text. The host is told whenever that
// changes; while it is guarded, a close request (the title bar's button, Ctrl+Q, the window
// manager) comes to the page as an event instead of closing, and the page asks the user.
import { useCallback, useEffect, useState } from 'react';
import { invoke, isDesktopHost, listen, type UnlistenFn } from '../bridge';

export const CLOSE_REQUESTED_EVENT = 'window-close-requested';

/** Closes the window without asking again. */
export const destroyWindow = (): Promise<void> => invoke('window:destroy');

const ignore = () => undefined;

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

  useEffect(() => {
    if (!isDesktopHost()) return;
    invoke('window:guard_close', { guarded: unsaved }).catch(ignore);
  }, [unsaved]);

  useEffect(() => {
    if (!isDesktopHost()) return;
    let stop: UnlistenFn | null = null;
    let live = true;
    listen(CLOSE_REQUESTED_EVENT, () => {
      // The guard may still be up for text saved a moment ago.
      if (hasUnsaved()) setAsking(true);
      else destroyWindow().catch(ignore);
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
    destroyWindow().catch(ignore);
  }, []);
  const cancel = useCallback(() => setAsking(false), []);
  return { asking, close, cancel };
}
