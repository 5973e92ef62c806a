// Whether somebody may be looking at the page: it is shown and its window has the focus. The web
// view tells the page of both: a window that loses the focus (another window takes it) gives
// the page a `blur`, one that gets it back a `focus`, and a hidden or minimised one a
// `visibilitychange`.

/** Whether the page is shown and its window has the focus (a page without `hasFocus` counts as focused). */
export function pageAttended(doc: Pick<Document, 'visibilityState' | 'hasFocus'> = document): boolean {
  if (doc.visibilityState === 'hidden') return false;
  return typeof doc.hasFocus === 'function' ? doc.hasFocus() : true;
}

/**
 * Calls `onChange` with whether the page is attended, at once and on every change (a `blur`
 * that only moves the focus into a frame of the page is none). Gives the function that stops.
 */
export function watchAttention(onChange: (attended: boolean) => void): () => void {
  let last: boolean | null = null;
  const check = () => {
    const now = pageAttended();
    if (now === last) return;
    last = now;
    onChange(now);
  };
  window.addEventListener('focus', check);
  window.addEventListener('blur', check);
  document.addEventListener('visibilitychange', check);
  check();
  return () => {
    window.removeEventListener('focus', check);
    window.removeEventListener('blur', check);
    document.removeEventListener('visibilitychange', check);
  };
}
