// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';
import {
  chapterPaths,
  fetchWereadBookNotes,
  fetchWereadNotebooks,
  fetchWereadReviews,
  toWereadBook,
} from './wereadClient';
import { htmlToText, quoteLines, wereadNotesToMarkdown } from './wereadMarkdown';
import type { WereadNote } from './wereadTypes';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

type Call = { apiName: string; params: Record<string, unknown> };
const calls = (): Call[] => fake.calls.map((c) => c.args as Call);

/** Answers weread_call by API name; a function gets the params. */
function gateway(answers: Record<string, object | ((p: Record<string, unknown>) => unknown)>) {
  fake.handlers.set('weread_call', ({ apiName, params }) => {
    const a = answers[String(apiName)];
    if (a === undefined) throw '不支持该微信读书接口';
    return typeof a === 'function' ? (a as (p: Record<string, unknown>) => unknown)(params as Record<string, unknown>) : a;
  });
}

const entry = (id: string, counts: [number, number, number], sort?: number) => ({
  bookId: id,
  book: { title: ` 书${id} `, author: '作者' },
  noteCount: counts[0],
  reviewCount: counts[1],
  bookmarkCount: counts[2],
  sort,
});

beforeEach(() => fake.reset());

describe('book list', () => {
  it('reads an entry with its defaults', () => {
    expect(toWereadBook({ book: { bookId: 'b1', cover: 'https://c/1.jpg' } })).toEqual({
      bookId: 'b1', title: '未命名书籍', author: '', cover: 'https://c/1.jpg', noteCount: 0, reviewCount: 0, bookmarkCount: 0,
    });
    expect(toWereadBook({ book: { title: 'x' } })).toBeNull();
  });

  it('pages with lastSort, unwraps data, sorts by total stably', async () => {
    gateway({
      '/user/notebooks': (p) =>
        p.lastSort === undefined
          ? { data: { books: [entry('a', [3, 1, 1], 30), entry('b', [9, 0, 0], 20)], hasMore: true } }
          : { books: [entry('c', [2, 2, 1], 10), { book: {} }], hasMore: false },
    });
    const books = await fetchWereadNotebooks();
    expect(books.map((b) => b.bookId)).toEqual(['b', 'a', 'c']);
    expect(books[1].title).toBe('书a');
    expect(calls().map((c) => c.params)).toEqual([{ count: 100 }, { count: 100, lastSort: 20 }]);
  });

  it('stops when the next paging key repeats, when a page is empty, or after 50 pages', async () => {
    gateway({ '/user/notebooks': () => ({ books: [entry('a', [1, 0, 0], 7)], hasMore: true }) });
    await fetchWereadNotebooks();
    expect(calls()).toHaveLength(2);
    fake.reset();
    gateway({ '/user/notebooks': () => ({ books: [], hasMore: true }) });
    await fetchWereadNotebooks();
    expect(calls()).toHaveLength(1);
    fake.reset();
    let n = 0;
    gateway({ '/user/notebooks': () => ({ books: [entry(String(n), [1, 0, 0], ++n)], hasMore: true }) });
    expect(await fetchWereadNotebooks()).toHaveLength(50);
  });

  it('fails as a whole when a page fails', async () => {
    fake.handlers.set('weread_call', () => {
      throw '请先配置微信读书 API Key';
    });
    await expect(fetchWereadNotebooks()).rejects.toBe('请先配置微信读书 API Key');
  });
});

describe('reviews', () => {
  it('pages by synckey until hasMore ends or the key does not change', async () => {
    gateway({
      '/review/list/mine': (p) => ({ reviews: [{ n: p.synckey }], hasMore: true, synckey: p.synckey === 0 ? 5 : 5 }),
    });
    expect(await fetchWereadReviews('b1')).toEqual([{ n: 0 }, { n: 5 }]);
    expect(calls().map((c) => c.params)).toEqual([
      { bookid: 'b1', synckey: 0, count: 100 },
      { bookid: 'b1', synckey: 5, count: 100 },
    ]);
  });
});

describe('chapter paths', () => {
  const ch = (uid: number, title: string, level?: number) => ({ chapterUid: uid, chapterIdx: uid, title, level });
  it('follows levels 1, 2, 2, 1, 2', () => {
    const paths = chapterPaths([ch(1, 'A', 1), ch(2, 'B', 2), ch(3, 'C', 2), ch(4, 'D'), ch(5, 'E', 2)]);
    expect([...paths.values()]).toEqual([['A'], ['A', 'B'], ['A', 'C'], ['D'], ['D', 'E']]);
  });
  it('keeps a skipped level as an empty part and names an untitled chapter by its index', () => {
    const paths = chapterPaths([ch(1, 'Deep', 2), { chapterUid: 9, title: '<b></b>' }]);
    expect(paths.get('1')).toEqual(['', 'Deep']);
    expect(paths.get('1')!.join(' / ')).toBe(' / Deep');
    expect(paths.get('9')).toEqual(['第 9 章']);
  });
});

describe('notes of a book', () => {
  it('joins highlights and thoughts with chapter paths, oldest first, highlights first at equal times', async () => {
    gateway({
      '/book/bookmarklist': {
        updated: [
          { bookmarkId: 'h1', markText: 'a &amp; b', chapterUid: 2, createTime: 20 },
          { markText: '   ', chapterUid: 2, createTime: 1 },
          { markText: '无章', chapterUid: 99, createTime: 10 },
        ],
        chapters: [{ chapterUid: 1, title: '上篇', level: 1 }, { chapterUid: 2, title: '第一章', level: 2 }],
      },
      '/review/list/mine': {
        reviews: [
          { review: { reviewId: 'r1', content: '我的看法', abstract: '原文', chapterUid: 1, createTime: 10 } },
          { review: { content: '没有章节', chapterName: '<i>序</i>' } },
          { review: { content: '', chapterUid: 1 } },
          { review: { content: '空章名' } },
        ],
        hasMore: false,
      },
    });
    const notes = await fetchWereadBookNotes({ bookId: 'b1' });
    expect(notes.map((n) => [n.id, n.type, n.chapterPath.join(' / '), n.text, n.thought])).toEqual([
      ['thought-1-0', 'thought', '序', '', '没有章节'],
      ['thought-3-0', 'thought', '我的想法与点评', '', '空章名'],
      ['highlight-2-10', 'highlight', '未分章节', '无章', ''],
      ['r1', 'thought', '上篇', '原文', '我的看法'],
      ['h1', 'highlight', '上篇 / 第一章', 'a & b', ''],
    ]);
    expect(notes[4].chapter).toBe('第一章');
    // The chapter list is asked too; the host refuses it, which counts as no chapters.
    expect(calls().map((c) => c.apiName).sort()).toEqual(['/book/bookmarklist', '/book/chapterinfo', '/review/list/mine']);
  });

  it('fails when the bookmark list fails', async () => {
    gateway({ '/review/list/mine': { reviews: [] } });
    await expect(fetchWereadBookNotes({ bookId: 'b1' })).rejects.toBe('不支持该微信读书接口');
  });
});

describe('text and Markdown', () => {
  it.each([
    ['', ''],
    ['a &amp; b', 'a & b'],
    ['a<br>b', 'ab'],
    ['\r\n x\r\ny\r\r\r\r\nz ', 'x\ny\n\nz'],
    ['<img src="x" onerror="window.__hit = 1">t', 't'],
    // Plain text, with or without what the parser treats specially.
    ['  划线 😀 “引号” \u00a0', '划线 😀 “引号”'],
    ['1 < 2 & 3 > 2', '1 < 2 & 3 > 2'],
    ['x&lt;y&#20320;', 'x<y你'],
    ['a\u0000b\r\nc', 'ab\nc'],
    ['a\n\n\n\nb', 'a\n\nb'],
  ])('htmlToText(%j) is %j', (input, out) => {
    expect(htmlToText(input)).toBe(out);
    expect((window as unknown as Record<string, unknown>).__hit).toBeUndefined();
  });

  it('quotes every line, empty ones too', () => {
    expect(quoteLines('one\n\ntwo')).toBe('> one\n> \n> two');
  });

  const note = (p: Partial<WereadNote>): WereadNote => ({ id: 'x', type: 'highlight', chapter: '', chapterPath: ['一'], text: '', thought: '', ...p });
  it('groups by chapter in order of first note and writes thoughts after their passage', () => {
    const md = wereadNotesToMarkdown({ title: '书', author: '某人' }, [
      note({ text: '第一行\n第二行' }),
      note({ chapterPath: ['二', '节'], type: 'thought', text: '', thought: '想\n法' }),
      note({ type: 'thought', text: '原文', thought: '评' }),
    ]);
    expect(md).toBe(
      '# 书：划线与笔记\n\n作者：某人\n\n## 一\n\n> 第一行\n> 第二行\n\n> 原文\n\n**我的想法：** 评\n\n## 二 / 节\n\n**我的想法：** 想\n法\n',
    );
  });

  it('writes the empty line for no notes and leaves out an empty author', () => {
    expect(wereadNotesToMarkdown({ title: 'T', author: '' }, [])).toBe('# T：划线与笔记\n\n> 这本书暂无可导出的划线或想法。\n');
  });
});
