// Which chapters and notes of an open book are drawn: those that reach into the visible band
// of the list (with a margin). Everything else stands in as empty space of the height it
// takes when drawn, as last measured or else estimated, so the list scrolls as if it were
// all there. A book can hold thousands of notes; only a screenful or two are ever drawn.
import type { WereadNote } from '../../services/weread/wereadTypes';

export interface ChapterBlock {
  key: string;
  path: string[];
  notes: WereadNote[];
}

/** The look's fixed sizes, in CSS pixels, that the list's geometry depends on. */
export const GEOMETRY = {
  chapterGap: 10,
  noteGap: 6,
  chapterBorder: 2,
  chapterPaddingBottom: 10,
} as const;

export interface Heights {
  head(key: string): number;
  note(note: WereadNote): number;
}

/** A run of chapters out of sight, or a chapter drawn with the notes `first` to `last` (excluded). */
export type Slice =
  | { kind: 'space'; height: number }
  | { kind: 'chapter'; block: ChapterBlock; before: number; first: number; last: number; after: number };

/** The height rows `from` to `to` (excluded) take with `gap` between them. */
const spanOf = (heights: number[], from: number, to: number, gap: number = GEOMETRY.noteGap): number => {
  let sum = 0;
  for (let i = from; i < to; i++) sum += heights[i];
  return to > from ? sum + gap * (to - from - 1) : 0;
};

/** The rows `first` to `last` (excluded) drawn, and the space standing in for those above and below. */
export interface RowRange {
  first: number;
  last: number;
  before: number;
  after: number;
}

/**
 * Which of a column of rows, `gap` apart and starting at 0, reach into the band from `top` to
 * `bottom`. None reaching in gives an empty range at the end, all the space before it.
 */
export function rowWindow(heights: number[], gap: number, top: number, bottom: number): RowRange {
  let first = heights.length;
  let last = 0;
  let y = 0;
  for (let i = 0; i < heights.length; i++) {
    const end = y + heights[i];
    if (end > top && y < bottom) {
      if (first === heights.length) first = i;
      last = i + 1;
    }
    y = end + gap;
  }
  if (last === 0) first = last = heights.length;
  return { first, last, before: spanOf(heights, 0, first, gap), after: spanOf(heights, last, heights.length, gap) };
}

/**
 * The slices that draw the list between `top` and `bottom` (list coordinates, pixels from
 * the list's top). `before` and `after` are the heights of the space standing in for the notes
 * out of sight above and below, each counted without the gap that follows or precedes it.
 */
export function chapterWindow(
  blocks: ChapterBlock[],
  collapsed: ReadonlySet<string>,
  heights: Heights,
  top: number,
  bottom: number,
): { slices: Slice[]; height: number } {
  const slices: Slice[] = [];
  let y = 0;
  let space = -1; // height of the run of chapters out of sight, -1 when there is none
  blocks.forEach((block, index) => {
    if (index > 0) y += GEOMETRY.chapterGap;
    const head = heights.head(block.key);
    const open = !collapsed.has(block.key) && block.notes.length > 0;
    const noteHeights = open ? block.notes.map((n) => heights.note(n)) : [];
    const body = open ? spanOf(noteHeights, 0, noteHeights.length) + GEOMETRY.chapterPaddingBottom : 0;
    const height = GEOMETRY.chapterBorder + head + body;
    if (y + height <= top || y >= bottom) {
      space = (space < 0 ? 0 : space + GEOMETRY.chapterGap) + height;
      y += height;
      return;
    }
    if (space >= 0) slices.push({ kind: 'space', height: space });
    space = -1;
    // The notes start under the chapter's top border and its header.
    const noteTop = y + GEOMETRY.chapterBorder / 2 + head;
    const range: RowRange = open ? rowWindow(noteHeights, GEOMETRY.noteGap, top - noteTop, bottom - noteTop) : { first: 0, last: 0, before: 0, after: 0 };
    slices.push({ kind: 'chapter', block, ...range });
    y += height;
  });
  if (space >= 0) slices.push({ kind: 'space', height: space });
  return { slices, height: y };
}

/**
 * A note's height before it was ever drawn: its type line and its text at 12 px with line
 * height 1.65, wrapped at `width` pixels of text, about one em a Chinese character.
 */
export function estimateNoteHeight(note: Pick<WereadNote, 'text' | 'thought'>, width: number): number {
  const perLine = Math.max(8, Math.floor(width / 12));
  const lines = (text: string) => text.split('\n').reduce((n, line) => n + Math.max(1, Math.ceil(line.length / perLine)), 0);
  let height = 2 + 16 + 15; // border, padding, the type line
  if (note.text) height += 4 + lines(note.text) * 19.8;
  if (note.thought) height += 4 + lines(note.thought) * 19.8;
  return height;
}
