// The materials screen in the real program against a local stand-in for the reading
// service's gateway: the key status, books over two pages with search and covers, a book's
// notes by chapter with ticks, what survives a restart, the gateway's error forms, and both
// outputs (the article draft after a native question box, and the card studio).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { PATIENCE_MS, clearSecret, localServer, readBody, setFieldValue, settling, useApp, sleep } from './harness.mjs';
import { windowsOf } from './nativeDialogs.mjs';

const COVER = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="42" height="58"><rect width="42" height="58" fill="#c84"/></svg>').toString('base64');

const BOOKS_PAGE_1 = [
  { bookId: 'b-few', book: { title: '少量笔记', author: '甲作者', cover: COVER }, noteCount: 1, reviewCount: 0, bookmarkCount: 0, sort: 300 },
  { bookId: 'b-many', book: { title: '思考，快与慢', author: '丹尼尔·卡尼曼', cover: COVER }, noteCount: 3, reviewCount: 2, bookmarkCount: 1, sort: 200 },
];
const BOOKS_PAGE_2 = [{ bookId: 'b-empty', book: { title: 'Empty Book', author: '' }, noteCount: 0, reviewCount: 0, bookmarkCount: 2, sort: 100 }];

const BOOKMARKS = {
  'b-many': {
    updated: [
      { bookmarkId: 'h1', markText: '系统一快速、直觉', chapterUid: 11, createTime: 100 },
      { bookmarkId: 'h2', markText: '系统二缓慢 &amp; 费力', chapterUid: 12, createTime: 200 },
      { bookmarkId: 'h3', markText: '锚定效应', chapterUid: 21, createTime: 300 },
    ],
    chapters: [
      { chapterUid: 10, chapterIdx: 1, title: '第一部分', level: 1 },
      { chapterUid: 11, chapterIdx: 2, title: '两个系统', level: 2 },
      { chapterUid: 12, chapterIdx: 3, title: '注意力', level: 2 },
      { chapterUid: 20, chapterIdx: 4, title: '第二部分', level: 1 },
      { chapterUid: 21, chapterIdx: 5, title: '锚', level: 2 },
    ],
  },
  'b-few': { updated: [{ bookmarkId: 'f1', markText: '唯一一条', chapterUid: 1, createTime: 1 }], chapters: [{ chapterUid: 1, title: '序', level: 1 }] },
  'b-empty': { updated: [], chapters: [] },
};
const REVIEWS = {
  'b-many': [
    { review: { reviewId: 'r1', content: '我同意', abstract: '系统一快速、直觉', chapterUid: 11, createTime: 150 } },
    { review: { reviewId: 'r2', content: '整本书的感想', chapterName: '', createTime: 400 } },
  ],
};

let gateway, requests, failNext;
async function startGateway() {
  requests = [];
  failNext = null;
  const { origin, close } = await localServer(async (req, res) => {
    const json = JSON.parse(await readBody(req));
    requests.push({ url: req.url, auth: req.headers.authorization, body: json });
    const send = (status, value) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(typeof value === 'string' ? value : JSON.stringify(value));
    };
    if (failNext) {
      const f = failNext;
      failNext = null;
      return send(f.status ?? 200, f.body);
    }
    if (json.api_name === '/user/notebooks') {
      return send(200, json.lastSort === undefined ? { data: { books: BOOKS_PAGE_1, hasMore: true } } : { books: BOOKS_PAGE_2, hasMore: false });
    }
    if (json.api_name === '/book/bookmarklist') return send(200, BOOKMARKS[json.bookId] ?? { updated: [] });
    if (json.api_name === '/review/list/mine') return send(200, { reviews: REVIEWS[json.bookid] ?? [], hasMore: false, synckey: 1 });
    return send(404, 'unknown');
  });
  return { url: `${origin}/api/agent/gateway`, close };
}

function isDialog(id) {
  try {
    return /_NET_WM_WINDOW_TYPE_DIALOG/.test(execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }));
  } catch {
    return false;
  }
}

const app = useApp({
  async setup(_profile, handle) {
    clearSecret('weread-api-key');
    handle.defer(() => clearSecret('weread-api-key'));
    gateway = await startGateway();
    handle.defer(() => gateway.close());
    process.env.QUORVEL_TEST_WEREAD_GATEWAY = gateway.url;
  },
});

const $ = (css) => app.driver.findElement({ css });
const $$ = (css) => app.driver.findElements({ css });
const js = (script, ...args) => app.driver.executeScript(script, ...args);
const waitFor = (fn, message, ms = PATIENCE_MS) => app.driver.wait(settling(fn), ms, message);
const texts = (css) => js(`return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText)`, css);
const titles = () => js(`return [...document.querySelectorAll('[data-testid="weread-book"] span[title]')].map((s) => s.title)`);
const stored = async () => JSON.parse(await js("return localStorage.getItem('quorvel-weread-state')"));

async function showMaterials() {
  await $('nav button:nth-child(1)').click();
  await $('nav button:nth-child(2)').click();
  await waitFor(async () => (await $$('[data-screen="materials"]')).length === 1, 'no materials screen');
}
const idle = () => waitFor(async () => (await $$('[data-testid="weread-loading"]')).length === 0, 'still loading');

test('without a key the screen says WeRead is not connected', async () => {
  await showMaterials();
  await waitFor(async () => (await $$('[data-testid="weread-not-connected"]')).length === 1, 'no notice');
  assert.match(await $('[data-testid="weread-not-connected"]').getText(), /尚未连接微信读书/);
  assert.equal(await $('[data-testid="weread-to-article"]').isEnabled(), false);
  assert.equal(requests.length, 0);
});

test('books come over two pages through the host, most notes first, with search and covers', async () => {
  assert.deepEqual(await app.invoke('weread_save_key', { apiKey: 'wrk_e2e_materials' }), { ok: true, value: null });
  await showMaterials();
  await waitFor(async () => (await $$('[data-testid="weread-book"]')).length === 3, 'no books');
  await idle();
  assert.deepEqual(await titles(), ['思考，快与慢', 'Empty Book', '少量笔记']);
  const lines = (await texts('[data-testid="weread-book"]')).map((l) => l.split('\n').filter(Boolean));
  assert.deepEqual(lines[0], ['思考，快与慢', '丹尼尔·卡尼曼', '3 条划线 · 2 条想法 · 6 条笔记']);
  assert.deepEqual(lines[1], ['Empty Book', '未知作者', '0 条划线 · 0 条想法 · 2 条笔记']);
  const covers = await js(`return [...document.querySelectorAll('[data-testid="weread-book"] img')].map((i) => i.complete && i.naturalWidth > 0)`);
  assert.deepEqual(covers, [true, true]);
  const pages = requests.filter((r) => r.body.api_name === '/user/notebooks');
  assert.deepEqual(pages.map((r) => r.body), [
    { count: 100, api_name: '/user/notebooks', skill_version: '1.0.4' },
    // The paging key is the sort of the page's last entry.
    { count: 100, lastSort: 200, api_name: '/user/notebooks', skill_version: '1.0.4' },
  ]);
  assert.ok(requests.every((r) => r.auth === 'Bearer wrk_e2e_materials' && r.url === '/api/agent/gateway'));

  await $('[data-testid="weread-search"]').sendKeys('卡尼曼');
  assert.deepEqual(await titles(), ['思考，快与慢']);
  assert.equal((await stored()).query, '卡尼曼');
  await setFieldValue(app.driver, '[data-testid="weread-search"]', '');
  assert.equal((await texts('[data-testid="weread-book"]')).length, 3);
  assert.equal((await stored()).query, '');
});

test('a book opens with its notes by chapter; ticks, chapter boxes and collapsing work', async () => {
  await (await $$('[data-testid="weread-book"]'))[0].click();
  await waitFor(async () => (await $$('[data-testid="weread-chapter"]')).length > 0, 'no chapters');
  await idle();
  const paths = await js(`return [...document.querySelectorAll('[data-testid="weread-chapter"] span[title]')].map((s) => s.title)`);
  assert.deepEqual(paths, ['第一部分 / 两个系统', '第一部分 / 注意力', '第二部分 / 锚', '我的想法与点评']);
  assert.equal(await $('[data-testid="weread-selected"]').getText(), '已选择 0 / 5 条');
  assert.equal(await $('[data-testid="weread-to-article"]').isEnabled(), false);

  // The first chapter holds a highlight and a thought: tick one, then the chapter box.
  const firstChapterNotes = async () => (await $$('[data-testid="weread-chapter"]'))[0].findElements({ css: '[data-testid="weread-note"] input' });
  await (await firstChapterNotes())[0].click();
  const mixed = () => js(`const box = document.querySelector('[data-testid="weread-chapter"] label input'); return [box.checked, box.indeterminate]`);
  assert.deepEqual(await mixed(), [false, true]);
  await (await $$('[data-testid="weread-chapter"] label input'))[0].click();
  assert.deepEqual(await mixed(), [true, false]);
  assert.equal(await $('[data-testid="weread-selected"]').getText(), '已选择 2 / 5 条');
  assert.deepEqual((await stored()).selectedNoteIds.sort(), ['h1', 'r1']);
  assert.equal((await stored()).selectedBookId, 'b-many');

  // Collapsing hides a chapter's notes and changes no tick.
  const toggle = (await $$('[data-testid="weread-chapter"] button[aria-expanded]'))[0];
  await toggle.click();
  assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
  assert.equal(await toggle.getAttribute('title'), '展开章节');
  assert.equal((await firstChapterNotes()).length, 0);
  await app.driver.findElement({ xpath: "//button[text()='全部展开']" }).click();
  assert.equal((await firstChapterNotes()).length, 2);
  assert.equal(await $('[data-testid="weread-selected"]').getText(), '已选择 2 / 5 条');
  assert.equal(await $('[data-testid="weread-to-article"]').isEnabled(), true);
});

test('the open book and its ticks come back after a restart; back to the list keeps them stored', async () => {
  await app.restart();
  await showMaterials();
  await waitFor(async () => (await $$('[data-testid="weread-chapter"]')).length === 4, 'the book did not reopen');
  await idle();
  assert.equal(await $('[data-testid="weread-selected"]').getText(), '已选择 2 / 5 条');
  await $('[data-testid="weread-back"]').click();
  await waitFor(async () => (await $$('[data-testid="weread-book"]')).length === 3, 'no book list');
  assert.equal((await stored()).selectedBookId, 'b-many');
  await (await $$('[data-testid="weread-book"]'))[0].click();
  await waitFor(async () => (await $$('[data-testid="weread-chapter"]')).length === 4, 'no chapters');
});

test('the gateway’s error forms show in the panel and leave the view as it was', async () => {
  await $('[data-testid="weread-back"]').click();
  await waitFor(async () => (await $$('[data-testid="weread-book"]')).length === 3, 'no book list');
  for (const [answer, message] of [
    [{ body: { errcode: -2012, errmsg: '登录超时' } }, '登录超时（-2012）'],
    [{ body: { upgrade_info: { message: '请升级技能版本' } } }, '请升级技能版本'],
    [{ status: 503, body: 'busy' }, '微信读书 HTTP 503 Service Unavailable: busy'],
  ]) {
    failNext = answer;
    await $('[data-testid="weread-refresh"]').click();
    await waitFor(async () => (await $$('[data-testid="weread-error"]')).length === 1, `no error for ${message}`);
    assert.equal(await $('[data-testid="weread-error"]').getText(), message);
    assert.equal((await $$('[data-testid="weread-book"]')).length, 3);
  }
  await $('[data-testid="weread-refresh"]').click();
  await waitFor(async () => (await $$('[data-testid="weread-error"]')).length === 0, 'the error stayed');
});

async function answerQuestion(key) {
  const before = windowsOf(app.pids()).filter(isDialog);
  let box;
  await waitFor(async () => {
    box = windowsOf(app.pids()).find((id) => isDialog(id) && !before.includes(id)) ?? windowsOf(app.pids()).find(isDialog);
    return !!box;
  }, 'no question box', 5000);
  execFileSync('xdotool', ['windowfocus', '--sync', box], { stdio: 'ignore' });
  execFileSync('xdotool', ['key', key], { stdio: 'ignore' });
}

test('sending to the article asks before replacing a different draft; cancel keeps it', async () => {
  await js("localStorage.setItem('quorvel-markdown-draft', '# 我正在写的文章')");
  await (await $$('[data-testid="weread-book"]'))[0].click();
  await waitFor(async () => (await $$('[data-testid="weread-chapter"]')).length === 4, 'no chapters');
  await idle();
  // A book opened from the list starts with nothing ticked; tick the first chapter.
  assert.equal(await $('[data-testid="weread-selected"]').getText(), '已选择 0 / 5 条');
  assert.equal(await $('[data-testid="weread-to-article"]').isEnabled(), false);
  await (await $$('[data-testid="weread-chapter"] label input'))[0].click();
  assert.equal(await $('[data-testid="weread-selected"]').getText(), '已选择 2 / 5 条');

  await $('[data-testid="weread-to-article"]').click();
  await answerQuestion('Escape');
  await sleep(500);
  assert.equal(await js("return localStorage.getItem('quorvel-markdown-draft')"), '# 我正在写的文章');
  assert.equal((await $$('[data-screen="materials"]')).length, 1);

  await $('[data-testid="weread-to-article"]').click();
  await answerQuestion('alt+r');
  await waitFor(async () => (await $$('[data-screen="materials"]')).length === 0, 'the article screen did not open');
  const expected =
    '# 思考，快与慢：划线与笔记\n\n作者：丹尼尔·卡尼曼\n\n## 第一部分 / 两个系统\n\n> 系统一快速、直觉\n\n> 系统一快速、直觉\n\n**我的想法：** 我同意\n';
  assert.equal(await js("return localStorage.getItem('quorvel-markdown-draft')"), expected);
  await waitFor(async () => js("return !!document.querySelector('textarea') && document.querySelector('textarea').value.includes('思考，快与慢：划线与笔记')"), 'the workspace does not show the notes');
});

test('the same notes go to the card studio, and an unchanged draft is replaced without asking', async () => {
  await showMaterials();
  await waitFor(async () => (await $$('[data-testid="weread-chapter"]')).length === 4, 'no chapters');
  await idle();
  await $('[data-testid="weread-to-cards"]').click();
  await waitFor(async () => (await $$('[data-screen="materials"]')).length === 0, 'the card screen did not open');
  assert.equal(await js("return document.querySelector('nav button[aria-pressed=\"true\"]').textContent"), '🖼️卡片');

  await showMaterials();
  await waitFor(async () => (await $$('[data-testid="weread-chapter"]')).length === 4, 'no chapters');
  await idle();
  await $('[data-testid="weread-to-article"]').click();
  await waitFor(async () => (await $$('[data-screen="materials"]')).length === 0, 'the article screen did not open');
  assert.equal(windowsOf(app.pids()).filter(isDialog).length, 0);
});
