// The article editor's own undo history. Each step keeps the stretch of the text it changed
// (where, what it removed, what it put there) and the selection before and after it, never a
// whole text: a hundred steps on a long article hold what those steps changed and no more.
import { changedStretch } from './undoableEdit';

export type Selection = readonly [start: number, end: number];

/**
 * What the history keeps at most: this many steps, and this many UTF-16 code units of removed
 * and inserted text over its undo and redo steps together (8 Mi units, 16 MiB). The oldest steps
 * go first; the newest step stays whatever its size, so that the edit just made can always be
 * taken back.
 */
export const HISTORY_LIMITS = { steps: 1000, units: 8 * 1024 * 1024 } as const;

/** A pause longer than this between two keys ends a run of typing. */
export const TYPING_PAUSE_MS = 1000;

type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey' | 'isComposing' | 'keyCode'>;

/** Which history key a key press is: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo. */
export function historyKey(e: KeyPress): 'undo' | 'redo' | null {
  // An input method's keys belong to its composition.
  if (e.isComposing || e.keyCode === 229) return null;
  if (!e.ctrlKey || e.altKey || e.metaKey) return null;
  const key = e.key.toLowerCase();
  if (key === 'z') return e.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !e.shiftKey) return 'redo';
  return null;
}

// The edits of the keyboard that a run of typing is made of. Paste, cut, drop, spelling
// replacements and anything else the browser reports are steps of their own.
const TYPING_INPUTS = new Set([
  'insertText',
  'insertLineBreak',
  'insertParagraph',
  'insertCompositionText',
  'insertFromComposition',
  'deleteContentBackward',
  'deleteContentForward',
  'deleteWordBackward',
  'deleteWordForward',
  'deleteSoftLineBackward',
  'deleteSoftLineForward',
  'deleteHardLineBackward',
  'deleteHardLineForward',
  'deleteCompositionText',
]);

export interface Edit {
  /** The text before the edit and after it. */
  before: string;
  after: string;
  /**
   * The selection before the edit and after it; where unknown (null), the stretch that the edit
   * took out, and the caret after what it put in.
   */
  selectionBefore: Selection | null;
  selectionAfter: Selection | null;
  /** The browser's input type of the edit; null for an edit of the screen's own (toolbar, import, reset, ...). */
  input: string | null;
  /** When the edit began, in milliseconds (the key's time where a key made it). */
  time: number;
  /**
   * The input method's composition the edit belongs to (its commit included), as a number that
   * tells one composition from the next: a composition is never split.
   */
  composition?: number;
}

/** What an undo or a redo does to the text: [at, at + remove) becomes `insert`. */
export interface Replay {
  text: string;
  at: number;
  remove: number;
  insert: string;
  selection: Selection;
}

interface Step {
  at: number;
  removed: string;
  inserted: string;
  before: Selection;
  after: Selection;
  /** The input type of the step's newest edit. */
  input: string | null;
  /** Whether a following edit may still join this step (a run of typing, a drag awaiting its drop). */
  open: boolean;
  time: number;
  composition: number | undefined;
}

const units = (step: Step) => step.removed.length + step.inserted.length;
const collapsed = (s: Selection) => s[0] === s[1];
const sameSelection = (a: Selection, b: Selection) => a[0] === b[0] && a[1] === b[1];

/**
 * `part` as a string of its own. In JavaScriptCore a slice of a long string shares the long
 * string's storage, so a kept slice of one version of the article would keep that whole version
 * alive; what the history keeps is copied out unless it is the whole text anyway.
 */
function detached(part: string, whole: string): string {
  if (part.length === whole.length || part.length < 2) return part;
  return JSON.parse(JSON.stringify(part)) as string;
}

export class EditHistory {
  private done: Step[] = [];
  private undone: Step[] = [];
  private held = 0;

  constructor(private readonly limits: { steps: number; units: number } = HISTORY_LIMITS) {}

  /** Steps that can be undone, and redone. */
  get undoable(): number {
    return this.done.length;
  }
  get redoable(): number {
    return this.undone.length;
  }
  /** The code units of text the history holds. */
  get heldUnits(): number {
    return this.held;
  }

  clear(): void {
    this.done = [];
    this.undone = [];
    this.held = 0;
  }

  /** Ends the run of typing under way: the next edit is a step of its own. */
  endRun(): void {
    const last = this.done.at(-1);
    if (last) last.open = false;
  }

  /** Takes in one edit; a new edit drops what was undone. */
  record(edit: Edit): void {
    if (edit.before === edit.after) return;
    for (const step of this.undone) this.held -= units(step);
    this.undone = [];
    const change = changedStretch(edit.before, edit.after);
    const selectionBefore = edit.selectionBefore ?? [change.start, change.end];
    const caret = change.start + change.insert.length;
    const selectionAfter = edit.selectionAfter ?? [caret, caret];
    const typing = edit.input !== null && TYPING_INPUTS.has(edit.input);
    const last = this.done.at(-1);
    if (last && this.joins(last, edit, selectionBefore, typing)) {
      this.held -= units(last);
      join(last, change, edit, selectionAfter);
      // A composition given up leaves its run where it began.
      if (last.removed === last.inserted) this.done.pop();
      else this.held += units(last);
    } else {
      const step: Step = {
        at: change.start,
        removed: detached(edit.before.slice(change.start, change.end), edit.before),
        inserted: detached(change.insert, edit.after),
        before: selectionBefore,
        after: selectionAfter,
        input: edit.input,
        // Typing over a selection begins a run; deleting one is a step of its own.
        open: edit.input === 'deleteByDrag' || (typing && (collapsed(selectionBefore) || !edit.input!.startsWith('delete'))),
        time: edit.time,
        composition: edit.composition,
      };
      this.done.push(step);
      this.held += units(step);
    }
    this.trim();
  }

  /** Takes back the newest step of `current`; null when there is none (or it does not fit the text). */
  undo(current: string): Replay | null {
    return this.move(current, this.done, this.undone, true);
  }

  /** Does again the newest undone step; null when there is none (or it does not fit the text). */
  redo(current: string): Replay | null {
    return this.move(current, this.undone, this.done, false);
  }

  private move(current: string, from: Step[], to: Step[], back: boolean): Replay | null {
    const step = from.at(-1);
    if (!step) return null;
    const [gone, put] = back ? [step.inserted, step.removed] : [step.removed, step.inserted];
    if (!current.startsWith(gone, step.at)) {
      this.clear();
      return null;
    }
    from.pop();
    step.open = false;
    to.push(step);
    return replay(current, step.at, gone.length, put, back ? step.before : step.after);
  }

  private joins(last: Step, edit: Edit, selectionBefore: Selection, typing: boolean): boolean {
    if (!last.open) return false;
    // A drag within the editor arrives as its deletion and then its drop.
    if (last.input === 'deleteByDrag') return edit.input === 'insertFromDrop';
    if (last.composition !== undefined && last.composition === edit.composition) return true;
    return (
      typing &&
      collapsed(selectionBefore) &&
      sameSelection(selectionBefore, last.after) &&
      edit.time - last.time <= TYPING_PAUSE_MS
    );
  }

  private trim(): void {
    while (this.done.length > 1 && (this.done.length + this.undone.length > this.limits.steps || this.held > this.limits.units)) {
      this.held -= units(this.done.shift()!);
    }
  }
}

/**
 * Folds `change` (of the text `edit.before`, which holds `step`'s inserted text) into `step`: the
 * step then runs from the text before it to `edit.after`, over the stretch that both touch.
 */
function join(step: Step, change: { start: number; end: number; insert: string }, edit: Edit, selectionAfter: Selection): void {
  const stepEnd = step.at + step.inserted.length;
  const start = Math.min(step.at, change.start);
  const end = Math.max(stepEnd, change.end);
  const growth = change.insert.length - (change.end - change.start);
  step.removed = detached(edit.before.slice(start, step.at), edit.before) + step.removed + detached(edit.before.slice(stepEnd, end), edit.before);
  step.inserted = detached(edit.after.slice(start, end + growth), edit.after);
  step.at = start;
  step.after = selectionAfter;
  step.input = edit.input;
  step.time = edit.time;
  step.composition = edit.composition;
  step.open = edit.input !== 'insertFromDrop';
}

function replay(current: string, at: number, remove: number, insert: string, selection: Selection): Replay {
  return { text: current.slice(0, at) + insert + current.slice(at + remove), at, remove, insert, selection };
}
