import { describe, expect, it } from 'vitest';
import { chapterWindow, estimateNoteHeight, GEOMETRY, rowWindow, type ChapterBlock, type Slice } from './noteWindow';
import type { WereadNote } from '../../services/weread/wereadTypes';

const note = (id: string, text = 't'): WereadNote => ({ id, type: 'highlight', chapter: '', chapterPath: [], text, thought: '' });
// Three chapters of 4, 1 and 6 notes; note n is 50 + n px high, every header 40 px.
const blocks: ChapterBlock[] = [4, 1, 6].map((count, c) => ({
  key: 'c' + c,
  path: ['c' + c],
  notes: Array.from({ length: count }, (_v, i) => note(`c${c}n${i}`)),
}));
const heightOf = (n: WereadNote) => 50 + Number(n.id.split('n')[1]);
const heights = { head: () => 40, note: heightOf };

/** The height the slices take when drawn as the list draws them (flex gaps included). */
function drawnHeight(slices: Slice[], collapsed: ReadonlySet<string>): number {
  let y = 0;
  slices.forEach((s, i) => {
    if (i > 0) y += GEOMETRY.chapterGap;
    if (s.kind === 'space') return void (y += s.height);
    y += GEOMETRY.chapterBorder + 40;
    if (collapsed.has(s.block.key)) return;
    const parts = [s.before, ...s.block.notes.slice(s.first, s.last).map(heightOf), s.after].filter((h) => h > 0);
    y += parts.reduce((a, b) => a + b, 0) + GEOMETRY.noteGap * (parts.length - 1) + GEOMETRY.chapterPaddingBottom;
  });
  return y;
}

const drawnIds = (slices: Slice[]) => slices.flatMap((s) => (s.kind === 'chapter' ? s.block.notes.slice(s.first, s.last).map((n) => n.id) : []));

describe('which notes are drawn', () => {
  const none = new Set<string>();
  const full = chapterWindow(blocks, none, heights, -Infinity, Infinity);

  it('draws everything for an unbounded band, to the list’s full height', () => {
    expect(full.slices.every((s) => s.kind === 'chapter' && s.before === 0 && s.after === 0 && s.first === 0 && s.last === s.block.notes.length)).toBe(true);
    // 3 chapters: borders, headers, notes with their gaps, bottom padding, and two gaps.
    const notes = [4, 1, 6].reduce((sum, n) => sum + Array.from({ length: n }, (_v, i) => 50 + i).reduce((a, b) => a + b, 0) + GEOMETRY.noteGap * (n - 1), 0);
    expect(full.height).toBe(3 * (2 + 40 + 10) + notes + 2 * 10);
    expect(drawnHeight(full.slices, none)).toBe(full.height);
  });

  it.each([
    ['the top', 0, 120],
    ['inside the first chapter', 150, 160],
    ['across the first two chapters', 200, 420],
    ['only the second chapter’s header', 330, 340],
    ['the end', 700, 2000],
    ['past the end', 5000, 6000],
  ])('keeps the list’s height and order with a band at %s', (_name, top, bottom) => {
    const { slices, height } = chapterWindow(blocks, none, heights, top, bottom);
    expect(height).toBe(full.height);
    expect(drawnHeight(slices, none)).toBe(full.height);
    // No two runs of space in a row, and the drawn notes in the book's order.
    expect(slices.some((s, i) => s.kind === 'space' && slices[i + 1]?.kind === 'space')).toBe(false);
    const ids = drawnIds(slices);
    const all = drawnIds(full.slices);
    expect(all.slice(all.indexOf(ids[0]), all.indexOf(ids[0]) + ids.length)).toEqual(ids.length ? ids : []);
  });

  it('draws exactly the notes that reach into the band', () => {
    // First chapter: header ends at 41; notes at 41-91, 97-148, 154-206, 212-265.
    expect(drawnIds(chapterWindow(blocks, none, heights, 100, 160).slices)).toEqual(['c0n1', 'c0n2']);
    expect(drawnIds(chapterWindow(blocks, none, heights, 148, 154).slices)).toEqual([]);
  });

  it('gives a collapsed chapter its header alone', () => {
    const collapsed = new Set(['c0']);
    const { slices, height } = chapterWindow(blocks, collapsed, heights, 0, 60);
    expect(slices[0]).toMatchObject({ kind: 'chapter', first: 0, last: 0, before: 0, after: 0 });
    expect(height).toBe(full.height - (chapterWindow([blocks[0]], none, heights, 0, 0).height - 42));
    expect(drawnHeight(slices, collapsed)).toBe(height);
  });
});

describe('which rows of a column are drawn', () => {
  // Rows 80, 70, 80, 90 px high, 8 px apart: 0-80, 88-158, 166-246, 254-344.
  const rows = [80, 70, 80, 90];
  it.each([
    ['all', -1e9, 1e9, { first: 0, last: 4, before: 0, after: 0 }],
    ['the first', 0, 80, { first: 0, last: 1, before: 0, after: 70 + 80 + 90 + 16 }],
    ['the middle two', 100, 200, { first: 1, last: 3, before: 80, after: 90 }],
    ['a gap only', 81, 87, { first: 4, last: 4, before: 344, after: 0 }],
    ['past the end', 400, 500, { first: 4, last: 4, before: 344, after: 0 }],
  ])('%s', (_name, top, bottom, range) => {
    const got = rowWindow(rows, 8, top, bottom);
    expect(got).toEqual(range);
    // Drawn rows and the space around them take the column's whole height.
    const parts = [got.before, ...rows.slice(got.first, got.last), got.after].filter((h) => h > 0);
    expect(parts.reduce((a, b) => a + b, 0) + 8 * (parts.length - 1)).toBe(344);
  });
});

describe('a note’s height before it is drawn', () => {
  it('grows with its lines and its thought', () => {
    const one = estimateNoteHeight({ text: '短', thought: '' }, 600);
    expect(estimateNoteHeight({ text: '字'.repeat(120), thought: '' }, 600)).toBeCloseTo(one + 2 * 19.8);
    expect(estimateNoteHeight({ text: '一\n二', thought: '' }, 600)).toBeCloseTo(one + 19.8);
    expect(estimateNoteHeight({ text: '短', thought: '想' }, 600)).toBeCloseTo(one + 4 + 19.8);
  });
});
