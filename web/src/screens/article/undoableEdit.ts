// Toolbar edits typed into the editor as the keyboard types, so that they join its undo stack:
// setting a text area's value leaves nothing there to undo, and breaks the undo of what was
// typed before. One undo then takes back one toolbar edit.
import type { TextEdit } from './editing';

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
 * Types `edit` into `area` through the browser's editing commands (one undoable step) and
 * selects what the edit selects. False when the area does not hold the edit's text afterwards
 * (no editing commands here, or they did something else): the caller then sets the text.
 */
export function typeEdit(area: HTMLTextAreaElement, edit: TextEdit): boolean {
  if (typeof document.execCommand !== 'function') return false;
  const { start, end, insert } = changedStretch(area.value, edit.text);
  area.focus();
  if (start !== end || insert !== '') {
    area.setSelectionRange(start, end);
    // insertText with nothing to insert is not a deletion everywhere; delete is.
    if (insert === '') document.execCommand('delete');
    else document.execCommand('insertText', false, insert);
  }
  if (area.value !== edit.text) return false;
  area.setSelectionRange(edit.selectionStart, edit.selectionEnd);
  return true;
}
