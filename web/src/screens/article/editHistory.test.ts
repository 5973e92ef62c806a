import { describe, expect, it } from 'vitest';
import { EditHistory, HISTORY_LIMITS, historyKey, TYPING_PAUSE_MS, type Edit, type Replay, type Selection } from './editHistory';

/**
 * An editor standing in for the text area: each call makes one edit of the browser's kind at
 * the caret or selection and records it, `gap` milliseconds after the one before.
 */
function editor(text: string, history = new EditHistory()) {
  let selection: Selection = [text.length, text.length];
  let time = 0;
  const apply = (input: string | null, at: number, end: number, insert: string, caret: number, gap = 20, composition?: number) => {
    const before = text;
    const selectionBefore = selection;
    text = text.slice(0, at) + insert + text.slice(end);
    selection = [caret, caret];
    time += gap;
    const edit: Edit = { before, after: text, selectionBefore, selectionAfter: selection, input, time, composition };
    history.record(edit);
  };
  const take = (r: Replay | null) => {
    if (r) {
      text = r.text;
      selection = r.selection;
    }
    return r;
  };
  const e = {
    history,
    get text() {
      return text;
    },
    get selection() {
      return selection;
    },
    select(start: number, end = start) {
      selection = [start, end];
      return e;
    },
    type(chars: string, gap = 20) {
      for (const c of chars) apply('insertText', selection[0], selection[1], c, selection[0] + c.length, gap);
      return e;
    },
    backspace(times = 1) {
      for (let i = 0; i < times; i++) {
        const [s, end] = selection;
        if (s === end) apply('deleteContentBackward', s - 1, s, '', s - 1);
        else apply('deleteContentBackward', s, end, '', s);
      }
      return e;
    },
    paste(chars: string) {
      apply('insertFromPaste', selection[0], selection[1], chars, selection[0] + chars.length);
      return e;
    },
    cut() {
      apply('deleteByCut', selection[0], selection[1], '', selection[0]);
      return e;
    },
    /** Moves the selected text to `to` (an index of the text before the move) by dragging it. */
    drag(to: number) {
      const [s, end] = selection;
      const moved = text.slice(s, end);
      apply('deleteByDrag', s, end, '', s);
      const at = to > end ? to - moved.length : to;
      selection = [at, at];
      apply('insertFromDrop', at, at, moved, at + moved.length);
      return e;
    },
    /**
     * An input method's composition: its updates (each replacing the one before), then its
     * commit; the first `firstGap` milliseconds after the edit before it, the others `gap`.
     */
    compose(id: number, updates: string[], commit: string, gap = 20, firstGap = 20) {
      const start = selection[0];
      let shown = 0;
      for (const [i, u] of updates.entries()) {
        apply('insertCompositionText', start, start + shown, u, start + u.length, i === 0 ? firstGap : gap, id);
        shown = u.length;
      }
      apply('insertFromComposition', start, start + shown, commit, start + commit.length, gap, id);
      return e;
    },
    /** An edit of the screen's own: the whole text replaced, as an import does. */
    replace(next: string) {
      apply(null, 0, text.length, next, next.length);
      return e;
    },
    undo: () => take(history.undo(text)),
    redo: () => take(history.redo(text)),
    /** The texts that undoing all the way back passes through, newest first. */
    undoAll() {
      const seen: string[] = [];
      while (e.undo()) seen.push(text);
      return seen;
    },
  };
  return e;
}

describe('the editor undo history groups edits into steps', () => {
  it('a run of typing at the caret is one step, and the selection before it comes back', () => {
    const e = editor('abc').select(1).type('XYZ');
    expect(e.text).toBe('aXYZbc');
    expect(e.history.undoable).toBe(1);
    expect(e.undo()).toMatchObject({ text: 'abc', selection: [1, 1], at: 1, remove: 3, insert: '' });
    expect(e.redo()).toMatchObject({ text: 'aXYZbc', selection: [4, 4] });
  });

  it('backspaces in a run, also past its start, belong to it; typing after them too', () => {
    const e = editor('hello ').type('wrld').backspace(5).type('world');
    expect(e.text).toBe('helloworld');
    expect(e.undoAll()).toEqual(['hello ']);
  });

  const splits: { name: string; run: (e: ReturnType<typeof editor>) => void; texts: string[] }[] = [
    { name: 'a pause between two keys', run: (e) => e.type('ab').type('c', TYPING_PAUSE_MS + 1).type('d'), texts: ['ab', ''] },
    { name: 'a caret moved between two keys', run: (e) => e.type('ab').select(0).type('c'), texts: ['ab', ''] },
    { name: 'typing after a paste', run: (e) => e.paste('ab').type('c'), texts: ['ab', ''] },
    { name: 'a paste after typing', run: (e) => e.type('a').paste('bc'), texts: ['a', ''] },
    { name: 'each of two pastes', run: (e) => e.paste('a').paste('b'), texts: ['a', ''] },
    { name: 'a cut', run: (e) => e.type('abc').select(1, 3).cut(), texts: ['abc', ''] },
    { name: 'a deletion of a selection, and typing after it', run: (e) => e.type('abc').select(0, 2).backspace().type('x'), texts: ['c', 'abc', ''] },
    { name: 'a drag and its drop, one step', run: (e) => e.type('abcd').select(0, 2).drag(4), texts: ['abcd', ''] },
    { name: 'each edit of the screen (toolbar, import, model, reset)', run: (e) => e.replace('one').replace('two'), texts: ['one', ''] },
  ];
  it.each(splits)('$name: steps of their own', ({ run, texts }) => {
    const e = editor('');
    run(e);
    expect(e.undoAll()).toEqual(texts);
  });

  it('typing over a selection begins a run that the next keys join', () => {
    const e = editor('one two').select(4, 7).type('three');
    expect(e.text).toBe('one three');
    expect(e.undoAll()).toEqual(['one two']);
    expect(e.selection).toEqual([4, 7]);
  });

  it('a run that ended (the editor lost the focus) is not joined', () => {
    const e = editor('').type('ab');
    e.history.endRun();
    e.type('c');
    expect(e.undoAll()).toEqual(['ab', '']);
  });

  it('a composition is one edit of the run, however long its candidates take; a given-up one leaves nothing', () => {
    const e = editor('').type('ab');
    e.compose(1, ['z', 'zh', 'zhong'], '中', TYPING_PAUSE_MS * 5);
    expect(e.text).toBe('ab中');
    e.type('文', TYPING_PAUSE_MS + 1);
    expect(e.undo()).toMatchObject({ text: 'ab中' });
    // The whole composition goes at once, never its half-typed letters.
    expect(e.undo()).toMatchObject({ text: '' });

    const g = editor('x');
    g.compose(2, ['n', 'ni'], '', TYPING_PAUSE_MS + 1);
    expect(g.text).toBe('x');
    expect(g.history.undoable).toBe(0);
  });

  it('two compositions with a pause between them are two steps', () => {
    const e = editor('');
    e.compose(1, ['zh'], '中').compose(2, ['w'], '文', 20, TYPING_PAUSE_MS + 1);
    expect(e.undoAll()).toEqual(['中', '']);
  });

  it('a new edit after an undo drops the redo steps', () => {
    const e = editor('').paste('a').paste('b');
    e.undo();
    expect(e.history.redoable).toBe(1);
    e.paste('c');
    expect(e.history.redoable).toBe(0);
    expect(e.redo()).toBeNull();
    expect(e.undoAll()).toEqual(['a', '']);
  });

  it('undo and redo walk the steps both ways, each with its selection', () => {
    const e = editor('one two').select(4, 7).paste('**two**');
    e.select(0).type('> ');
    expect(e.text).toBe('> one **two**');
    expect(e.undo()).toMatchObject({ text: 'one **two**', selection: [0, 0] });
    expect(e.undo()).toMatchObject({ text: 'one two', selection: [4, 7] });
    expect(e.redo()).toMatchObject({ text: 'one **two**', selection: [11, 11] });
    expect(e.redo()).toMatchObject({ text: '> one **two**', selection: [2, 2] });
    expect(e.redo()).toBeNull();
  });

  it('an edit without a known selection gives back the stretch it changed', () => {
    const h = new EditHistory();
    h.record({ before: 'abc', after: 'aXc', selectionBefore: null, selectionAfter: null, input: null, time: 0 });
    expect(h.undo('aXc')).toMatchObject({ text: 'abc', selection: [1, 2] });
    expect(h.redo('abc')).toMatchObject({ text: 'aXc', selection: [2, 2] });
  });

  it('a step that no longer fits the text is not applied, and the history starts again', () => {
    const e = editor('').paste('abc');
    expect(e.history.undo('something else')).toBeNull();
    expect(e.history.undoable).toBe(0);
  });
});

describe('the editor undo history is bounded', () => {
  const megabyte = '排版引擎的正文，**加粗**与`代码`。\n'.repeat(Math.ceil((1024 * 1024) / 40));

  it('a hundred steps on a long article hold what they changed, not copies of the text', () => {
    const e = editor(megabyte);
    for (let i = 0; i < 100; i++) e.select(i * 1000).paste('改');
    expect(e.history.undoable).toBe(100);
    expect(e.history.heldUnits).toBe(100);
    for (let i = 0; i < 50; i++) e.undo();
    // Undone steps are kept for redo and counted the same.
    expect(e.history.heldUnits).toBe(100);
    expect(e.undoAll()).toHaveLength(50);
    expect(e.text).toBe(megabyte);
  });

  it(`keeps at most ${HISTORY_LIMITS.steps} steps, dropping the oldest`, () => {
    const e = editor('');
    for (let i = 0; i <= HISTORY_LIMITS.steps; i++) e.paste('x');
    expect(e.history.undoable).toBe(HISTORY_LIMITS.steps);
    expect(e.undoAll().at(-1)).toBe('x');
  });

  it('keeps at most the limit of changed text, dropping the oldest steps, and always the newest', () => {
    const e = editor('', new EditHistory({ steps: 100, units: 10 }));
    e.paste('aaaa').paste('bbbb');
    expect(e.history.heldUnits).toBe(8);
    e.paste('cccc');
    expect(e.history.heldUnits).toBe(8);
    expect(e.history.undoable).toBe(2);
    e.paste('d'.repeat(50));
    expect(e.history.undoable).toBe(1);
    expect(e.history.heldUnits).toBe(50);
    expect(e.undoAll()).toEqual(['aaaabbbbcccc']);
  });

  it('a replaced article counts what it removed and what it put in', () => {
    const e = editor(megabyte).replace('短文');
    expect(e.history.heldUnits).toBe(megabyte.length + 2);
    expect(e.undo()?.text).toBe(megabyte);
  });
});

describe('history keys', () => {
  const key = (init: Partial<Parameters<typeof historyKey>[0]>) => ({ ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, isComposing: false, keyCode: 0, key: '', ...init });
  const cases: [string, Partial<Parameters<typeof historyKey>[0]>, 'undo' | 'redo' | null][] = [
    ['Ctrl+Z', { key: 'z', ctrlKey: true }, 'undo'],
    ['Ctrl+Shift+Z', { key: 'Z', ctrlKey: true, shiftKey: true }, 'redo'],
    ['Ctrl+Y', { key: 'y', ctrlKey: true }, 'redo'],
    ['Ctrl+Shift+Y', { key: 'Y', ctrlKey: true, shiftKey: true }, null],
    ['Ctrl+Alt+Z', { key: 'z', ctrlKey: true, altKey: true }, null],
    ['Z alone', { key: 'z' }, null],
    ['Ctrl+Z in a composition', { key: 'z', ctrlKey: true, isComposing: true }, null],
    ['a key of the input method', { key: 'Process', ctrlKey: true, keyCode: 229 }, null],
  ];
  it.each(cases)('%s', (_, init, want) => {
    expect(historyKey(key(init))).toBe(want);
  });
});
