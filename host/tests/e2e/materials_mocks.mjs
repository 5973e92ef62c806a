// A stand-in for the reading service's gateway at the size of a heavy reader's account: 512
// books that hold notes (six pages of the notebook list) and one book with 2,300 notes (1,800
// highlights and 500 thoughts, the thoughts over five pages) in 60 chapters of two levels.
import { localServer, readBody } from './harness.mjs';

export const BOOK_COUNT = 512;
export const BIG_BOOK = 'b-big';
export const HIGHLIGHTS = 1800;
export const THOUGHTS = 500;
export const NOTE_COUNT = HIGHLIGHTS + THOUGHTS;
const PAGE = 100;
const PARTS = 6;
const CHAPTERS_PER_PART = 10;

const COVER =
  'data:image/svg+xml;base64,' +
  Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="42" height="58"><rect width="42" height="58" fill="#48c"/></svg>').toString('base64');

// The big book first (most notes), then the others with fewer and fewer.
const books = Array.from({ length: BOOK_COUNT }, (_v, i) => ({
  bookId: i === 0 ? BIG_BOOK : `b-${i}`,
  book: { title: i === 0 ? '大部头：两千三百条笔记' : `第 ${i} 本书：一个不短的书名，看看省略号`, author: `作者 ${i % 37}`, cover: COVER },
  noteCount: i === 0 ? HIGHLIGHTS : 600 - i,
  reviewCount: i === 0 ? THOUGHTS : i % 5,
  bookmarkCount: i % 3,
  sort: 100_000 - i,
}));

const chapters = [];
for (let p = 0; p < PARTS; p++) {
  chapters.push({ chapterUid: 1000 + p * 100, chapterIdx: chapters.length + 1, title: `第${p + 1}部分`, level: 1 });
  for (let c = 0; c < CHAPTERS_PER_PART; c++) {
    chapters.push({ chapterUid: 1000 + p * 100 + c + 1, chapterIdx: chapters.length + 1, title: `第 ${c + 1} 章 一个章节的名字`, level: 2 });
  }
}
const leafUids = chapters.filter((c) => c.level === 2).map((c) => c.chapterUid);
const sentence = (i) => `第 ${i} 条划线：这是一段从书里划下来的文字，长短和真实的划线差不多，${i % 10 === 0 ? '偶尔有&amp;实体，' : ''}也有一些标点。`;
const bookmarks = Array.from({ length: HIGHLIGHTS }, (_v, i) => ({
  bookmarkId: `h${i}`,
  markText: sentence(i) + (i % 4 === 0 ? '\n第二行接着写下去。' : ''),
  chapterUid: leafUids[Math.floor((i * leafUids.length) / HIGHLIGHTS)],
  createTime: 1_600_000_000 + i * 10,
}));
const reviews = Array.from({ length: THOUGHTS }, (_v, i) => ({
  review: {
    reviewId: `r${i}`,
    content: `第 ${i} 条想法：读到这里想到的事情，写得比划线短一些。`,
    abstract: i % 2 ? sentence(i) : '',
    chapterUid: leafUids[Math.floor((i * leafUids.length) / THOUGHTS)],
    createTime: 1_600_000_005 + i * 36,
  },
}));

/**
 * Starts the gateway. `gateway.url` is the address for QUORVEL_TEST_WEREAD_GATEWAY;
 * `gateway.lastReplyAt` is the wall-clock time the last reply was written out;
 * `gateway.failNext(answer, apiName)` makes the next request (of that API, when named) answer
 * `{ status, body }` instead;
 * `gateway.hold()` keeps every request waiting until the function it returns is called.
 */
export async function bigGateway() {
  let failing = null;
  let held = null;
  const state = { lastReplyAt: 0, requests: 0, waiting: 0 };
  const { origin, close } = await localServer(async (req, res) => {
    const json = JSON.parse(await readBody(req));
    state.requests++;
    if (held) {
      state.waiting++;
      await held;
      state.waiting--;
    }
    const send = (status, value) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(typeof value === 'string' ? value : JSON.stringify(value), () => (state.lastReplyAt = Date.now()));
    };
    if (failing && (failing.apiName === undefined || failing.apiName === json.api_name)) {
      const f = failing;
      failing = null;
      return send(f.status ?? 200, f.body);
    }
    if (json.api_name === '/user/notebooks') {
      const start = json.lastSort === undefined ? 0 : books.findIndex((b) => b.sort < json.lastSort);
      const page = books.slice(start, start + PAGE);
      return send(200, { books: page, hasMore: start + PAGE < books.length });
    }
    if (json.api_name === '/book/bookmarklist') return send(200, json.bookId === BIG_BOOK ? { updated: bookmarks, chapters } : { updated: [] });
    if (json.api_name === '/book/chapterinfo') return send(200, json.bookId === BIG_BOOK ? { chapters } : { chapters: [] });
    if (json.api_name === '/review/list/mine') {
      const from = Number(json.synckey) || 0;
      const mine = json.bookid === BIG_BOOK ? reviews : [];
      return send(200, { reviews: mine.slice(from, from + PAGE), hasMore: from + PAGE < mine.length, synckey: from + PAGE });
    }
    return send(404, 'unknown');
  });
  return Object.assign(state, {
    url: `${origin}/api/agent/gateway`,
    failNext(answer, apiName) {
      failing = { ...answer, apiName };
    },
    hold() {
      let release;
      held = new Promise((r) => (release = r));
      return () => {
        held = null;
        release();
      };
    },
    close,
  });
}
