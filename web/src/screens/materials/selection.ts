// Lists and ticks the WeRead panel derives from its books and notes.
import { groupByChapter } from '../../services/weread/wereadMarkdown';
import type { WereadBook, WereadNote } from '../../services/weread/wereadTypes';

/** Books whose "title author", lower-cased in the user's locale, contain the trimmed query. */
export function shownBooks(books: WereadBook[], query: string): WereadBook[] {
  const needle = query.trim().toLocaleLowerCase();
  if (needle === '') return books;
  return books.filter((b) => (b.title + ' ' + b.author).toLocaleLowerCase().includes(needle));
}

export const chapterGroups = (notes: WereadNote[]) => groupByChapter(notes);

export type ChapterTick = 'all' | 'some' | 'none';

export function chapterTick(notes: WereadNote[], ticked: ReadonlySet<string>): ChapterTick {
  const count = notes.filter((n) => ticked.has(n.id)).length;
  return count === 0 ? 'none' : count === notes.length ? 'all' : 'some';
}

export function toggleNote(ticked: ReadonlySet<string>, id: string): Set<string> {
  const next = new Set(ticked);
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

/** Ticks the whole chapter unless all of it is ticked already; then unticks it. */
export function toggleChapter(ticked: ReadonlySet<string>, chapterNotes: WereadNote[]): Set<string> {
  const next = new Set(ticked);
  const all = chapterTick(chapterNotes, ticked) === 'all';
  for (const note of chapterNotes) {
    if (all) next.delete(note.id);
    else next.add(note.id);
  }
  return next;
}

/** The ticked notes in the book's own order. */
export const tickedNotes = (notes: WereadNote[], ticked: ReadonlySet<string>): WereadNote[] => notes.filter((n) => ticked.has(n.id));

/** The ids to tick when a book opens: the given ones that belong to its notes. */
export const idsOfBook = (notes: WereadNote[], ids: readonly string[]): Set<string> => {
  const own = new Set(notes.map((n) => n.id));
  return new Set(ids.filter((id) => own.has(id)));
};

export const canSend = (busy: boolean, book: WereadBook | null, ticked: ReadonlySet<string>): boolean =>
  !busy && book !== null && ticked.size > 0;
