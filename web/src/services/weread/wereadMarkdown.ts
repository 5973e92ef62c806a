// Plain text of the service's HTML snippets, and the Markdown of a set of notes.
import { parseHtmlInert } from '../lib/htmlText';
import { chapterKey, type WereadBook, type WereadNote } from './wereadTypes';

export const EMPTY_NOTES_LINE = '> 这本书暂无可导出的划线或想法。';

// A snippet without these reads as itself: no tag, no character reference, and no character
// the HTML parser drops (NUL) or may not keep (half of a surrogate pair). Most notes are plain
// text, and a book holds thousands of them.
const NEEDS_PARSING = /[<&\0]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

/** The text content of an HTML snippet: entities decoded, line ends unified, blank runs cut. */
export function htmlToText(html: unknown): string {
  if (typeof html !== 'string' || html === '') return '';
  const text = NEEDS_PARSING.test(html) ? (parseHtmlInert(html).textContent ?? '') : html;
  return text
    .replace(/\r\n?/g, '\n')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}

export function quoteLines(text: string): string {
  return htmlToText(text)
    .split('\n')
    .map((line) => '> ' + line)
    .join('\n');
}

/** Notes grouped by their joined chapter path, groups in the order of their first note. */
export function groupByChapter<T extends Pick<WereadNote, 'chapterPath'>>(notes: T[]): { key: string; path: string[]; notes: T[] }[] {
  const groups = new Map<string, { key: string; path: string[]; notes: T[] }>();
  for (const note of notes) {
    const key = chapterKey(note);
    let group = groups.get(key);
    if (!group) groups.set(key, (group = { key, path: note.chapterPath, notes: [] }));
    group.notes.push(note);
  }
  return [...groups.values()];
}

function noteMarkdown(note: WereadNote): string {
  if (note.type === 'highlight') return quoteLines(note.text);
  const thought = '**我的想法：** ' + note.thought;
  return note.text ? quoteLines(note.text) + '\n\n' + thought : thought;
}

export function wereadNotesToMarkdown(book: Pick<WereadBook, 'title' | 'author'>, notes: WereadNote[]): string {
  const sections = groupByChapter(notes).map((group) => '## ' + group.key + '\n\n' + group.notes.map(noteMarkdown).join('\n\n'));
  let out = '# ' + book.title + '：划线与笔记';
  if (book.author) out += '\n\n作者：' + book.author;
  out += '\n\n' + (sections.length > 0 ? sections.join('\n\n') : EMPTY_NOTES_LINE) + '\n';
  return out;
}
