// The stretch of a text that an edit changed, and edits put into the editor's text area.

export interface Stretch {
  /** [start, end) of the old text is replaced by `insert`. */
  start: number;
  end: number;
  insert: string;
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;
const isLowSurrogate = (code: number) => code >= 0xdc00 && code <= 0xdfff;

/** The one stretch of `before` that `after` differs in: what the two share at either end stays. */
export function changedStretch(before: string, after: string): Stretch {
  const shortest = Math.min(before.length, after.length);
  let start = 0;
  while (start < shortest && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  // A character of two code units is replaced whole, never half of it.
  if (start > 0 && isHighSurrogate(before.charCodeAt(start - 1))) start--;
  let tail = 0;
  while (tail < shortest - start && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) tail++;
  if (tail > 0 && isLowSurrogate(before.charCodeAt(before.length - tail))) tail--;
  return { start, end: before.length - tail, insert: after.slice(start, after.length - tail) };
}

/**
 * Gives `area` the text and selects [start, end) at once, in sight. The text is set whole
 * rather than typed through the browser's editing commands: on a long text those take seconds
 * where setting the value costs the layout alone, and the editor's undo is its own.
 */
export function putText(area: HTMLTextAreaElement, text: string, start: number, end: number): void {
  if (area.value !== text) area.value = text;
  area.setSelectionRange(start, end);
  // Setting a selection does not scroll to it; focusing the area anew does.
  if (document.activeElement === area) area.blur();
  area.focus();
}
