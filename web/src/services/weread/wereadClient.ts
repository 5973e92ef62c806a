// The reader of the user's own WeRead notes. Every request goes through the host's
// weread_call, which adds the key, the protocol fields and the gateway address.
import { invoke } from '../../bridge';
import { htmlToText } from './wereadMarkdown';
import { noteTotal, type WereadBook, type WereadNote } from './wereadTypes';

export const MAX_PAGES = 50;
export const PAGE_SIZE = 100;
export const UNTITLED_BOOK = '未命名书籍';
export const NO_CHAPTER = '未分章节';
export const THOUGHTS_CHAPTER = '我的想法与点评';

type Json = Record<string, unknown>;

const isRecord = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
/** An id the service sends as a text or a number. */
const idText = (v: unknown): string | undefined =>
  typeof v === 'string' && v !== '' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : undefined;

/** One gateway call; a reply's `data` member, when it is an object or a list, is the reply. */
export async function wereadCall(apiName: string, params: Json): Promise<Json> {
  const reply = await invoke<unknown>('weread_call', { apiName, params });
  const inner = isRecord(reply) && (isRecord(reply.data) || Array.isArray(reply.data)) ? reply.data : reply;
  return isRecord(inner) ? inner : {};
}

export function toWereadBook(entry: unknown): WereadBook | null {
  if (!isRecord(entry)) return null;
  const book = isRecord(entry.book) ? entry.book : {};
  const bookId = idText(entry.bookId) ?? idText(book.bookId);
  if (bookId === undefined) return null;
  const out: WereadBook = {
    bookId,
    title: text(book.title).trim() || UNTITLED_BOOK,
    author: text(book.author).trim(),
    noteCount: num(entry.noteCount) ?? 0,
    reviewCount: num(entry.reviewCount) ?? 0,
    bookmarkCount: num(entry.bookmarkCount) ?? 0,
  };
  if (typeof book.cover === 'string' && book.cover !== '') out.cover = book.cover;
  const sort = num(entry.sort);
  if (sort !== undefined) out.sort = sort;
  return out;
}

/** The books that hold notes, most notes first (equal totals keep the service's order). */
export async function fetchWereadNotebooks(): Promise<WereadBook[]> {
  const books: WereadBook[] = [];
  let lastSort: number | undefined;
  for (let page = 0; page < MAX_PAGES; page++) {
    const params: Json = { count: PAGE_SIZE };
    if (lastSort !== undefined) params.lastSort = lastSort;
    const reply = await wereadCall('/user/notebooks', params);
    const entries = list(reply.books);
    for (const entry of entries) {
      const book = toWereadBook(entry);
      if (book) books.push(book);
    }
    if (!reply.hasMore || entries.length === 0) break;
    const last = entries[entries.length - 1];
    const next = isRecord(last) ? num(last.sort) : undefined;
    if (next === undefined || next === lastSort) break;
    lastSort = next;
  }
  return books.sort((a, b) => noteTotal(b) - noteTotal(a));
}

/** All review entries of a book, page after page. */
export async function fetchWereadReviews(bookId: string): Promise<unknown[]> {
  const reviews: unknown[] = [];
  let synckey: unknown = 0;
  for (let page = 0; page < MAX_PAGES; page++) {
    const reply = await wereadCall('/review/list/mine', { bookid: bookId, synckey, count: PAGE_SIZE });
    reviews.push(...list(reply.reviews));
    if (!reply.hasMore) break;
    const next = reply.synckey;
    if (next === undefined || next === null || next === synckey) break;
    synckey = next;
  }
  return reviews;
}

/** The path of every chapter, by its chapterUid, from the chapters in their order. */
export function chapterPaths(chapters: unknown[]): Map<string, string[]> {
  const paths = new Map<string, string[]>();
  const stack: string[] = [];
  for (const chapter of chapters) {
    if (!isRecord(chapter)) continue;
    const name = htmlToText(chapter.title) || '第 ' + String(chapter.chapterIdx ?? chapter.chapterUid) + ' 章';
    const level = Math.max(1, Math.floor(num(chapter.level) ?? 1));
    // Levels that were skipped stay as empty parts.
    while (stack.length < level - 1) stack.push('');
    stack[level - 1] = name;
    stack.length = level;
    const uid = idText(chapter.chapterUid);
    if (uid !== undefined) paths.set(uid, [...stack]);
  }
  return paths;
}

function lookup(paths: Map<string, string[]>, chapterUid: unknown, fallback: string): string[] {
  const uid = idText(chapterUid);
  const path = uid === undefined ? undefined : paths.get(uid);
  return path ? [...path] : [fallback];
}

/** Highlights and thoughts of a book, oldest first; at equal times highlights come first. */
export async function fetchWereadBookNotes(book: Pick<WereadBook, 'bookId'>): Promise<WereadNote[]> {
  const [bookmarks, chapterInfo, reviews] = await Promise.all([
    wereadCall('/book/bookmarklist', { bookId: book.bookId }),
    wereadCall('/book/chapterinfo', { bookId: book.bookId }).catch((): Json => ({})),
    fetchWereadReviews(book.bookId),
  ]);
  const infoChapters = list(chapterInfo.chapters);
  const paths = chapterPaths(infoChapters.length > 0 ? infoChapters : list(bookmarks.chapters));

  const notes: WereadNote[] = [];
  list(bookmarks.updated).forEach((entry, index) => {
    if (!isRecord(entry)) return;
    const markText = htmlToText(entry.markText);
    if (markText === '') return;
    const chapterPath = lookup(paths, entry.chapterUid, NO_CHAPTER);
    const createTime = num(entry.createTime);
    notes.push({
      id: idText(entry.bookmarkId) ?? 'highlight-' + index + '-' + (createTime ?? 0),
      type: 'highlight',
      chapter: chapterPath[chapterPath.length - 1],
      chapterPath,
      text: markText,
      thought: '',
      ...(createTime !== undefined ? { createTime } : {}),
    });
  });
  reviews.forEach((entry, index) => {
    const review = isRecord(entry) && isRecord(entry.review) ? entry.review : null;
    if (!review) return;
    const thought = htmlToText(review.content);
    if (thought === '') return;
    const chapterPath = lookup(paths, review.chapterUid, htmlToText(review.chapterName) || THOUGHTS_CHAPTER);
    const createTime = num(review.createTime);
    notes.push({
      id: idText(review.reviewId) ?? 'thought-' + index + '-' + (createTime ?? 0),
      type: 'thought',
      chapter: chapterPath[chapterPath.length - 1],
      chapterPath,
      text: htmlToText(review.abstract),
      thought,
      ...(createTime !== undefined ? { createTime } : {}),
    });
  });
  return notes.sort((a, b) => (a.createTime ?? 0) - (b.createTime ?? 0));
}
