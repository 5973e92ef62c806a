// The materials screen with a heavy reader's account (512 books, one book of 2,300 notes):
// the loading line and a failure are in sight wherever the user pressed, at the smallest
// window size too, and the long book scrolls as one list, drawn wherever the user looks.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clearSecret, settling, useApp } from './harness.mjs';
import { bigGateway, BOOK_COUNT, NOTE_COUNT } from './materials_mocks.mjs';

let gateway;
const app = useApp({
  async setup(_profile, handle) {
    clearSecret('weread-api-key');
    handle.defer(() => clearSecret('weread-api-key'));
    gateway = await bigGateway();
    handle.defer(() => gateway.close());
    process.env.QUORVEL_TEST_WEREAD_GATEWAY = gateway.url;
  },
  async ready(handle) {
    assert.deepEqual(await handle.invoke('weread_save_key', { apiKey: 'wrk_e2e_large' }), { ok: true, value: null });
  },
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);
const waitFor = (fn, message, ms = 15000) => app.driver.wait(settling(fn), ms, message);
const BODY = 'section[aria-label] > div';

/** Whether the element is wholly inside the panel's scrolling body and nothing covers its middle. */
const inSight = (css) =>
  js(
    `const e = document.querySelector(arguments[0]);
     if (!e) return false;
     const r = e.getBoundingClientRect(), v = document.querySelector(arguments[1]).getBoundingClientRect();
     const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
     return r.height > 0 && r.top >= v.top - 0.5 && r.bottom <= v.bottom + 0.5 && !!hit && e.contains(hit);`,
    css,
    BODY,
  );
// The last book of the list when the list is drawn to its end (no space after its last row).
const LAST_BOOK = `(() => {
  const row = document.querySelector('[data-testid="weread-book-list"]').lastElementChild;
  return row && row.dataset.measure ? row.lastElementChild : null;
})()`;
const selectedText = () => js(`return document.querySelector('[data-testid="weread-selected"]')?.textContent ?? null`);

async function showMaterials(width, height) {
  await app.driver.manage().window().setRect({ width, height });
  await js("localStorage.removeItem('quorvel-weread-state')");
  await js("document.querySelector('nav button:nth-child(1)').click()");
  await js("document.querySelector('nav button:nth-child(2)').click()");
  await waitFor(async () => (await js(`return document.querySelector('[data-testid="weread-book-list"]')?.dataset.count`)) === String(BOOK_COUNT), 'no book list');
  await waitFor(async () => !(await js(`return !!document.querySelector('[data-testid="weread-loading"]')`)), 'still loading');
}

/**
 * Scrolls the panel's body to a share of its height; gives the places (pixels from the body's
 * top) where nothing but empty stand-in space is drawn, and how many notes are drawn.
 */
const drawnAt = (share) =>
  app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const body = document.querySelector(arguments[1]);
     body.scrollTop = (body.scrollHeight - body.clientHeight) * arguments[0];
     // Two frames: the scroll is followed at the next one, and what it draws measured.
     requestAnimationFrame(() => requestAnimationFrame(() => {
       const v = body.getBoundingClientRect();
       const holes = [];
       for (let y = v.top + 1; y < v.bottom - 1; y += 12) {
         const hit = document.elementFromPoint(v.left + 60, y);
         if (!hit || hit.closest('[data-testid="weread-space"]') || !body.contains(hit)) holes.push(Math.round(y - v.top));
       }
       done({ holes, notes: document.querySelectorAll('[data-testid="weread-note"]').length });
     }));`,
    share,
    BODY,
  );

for (const [width, height] of [
  [900, 600],
  [1440, 1000],
]) {
  test(`at ${width}×${height}, a press far down the book list shows its loading line and its failure in sight`, async () => {
    await showMaterials(width, height);
    await js(`document.querySelector('${BODY}').scrollTop = 1e9`);
    await waitFor(() => js(`return !!${LAST_BOOK}`), 'the last book is not drawn at the end of the list');
    await js(`${LAST_BOOK}.scrollIntoView({ block: 'center' })`);
    const release = gateway.hold();
    try {
      await js(`${LAST_BOOK}.click()`);
      await waitFor(() => inSight('[data-testid="weread-loading"]'), 'the loading line is out of sight');
      assert.equal(await js(`return document.querySelector('[data-testid="weread-loading"]').textContent`), '正在读取微信读书…');
      gateway.failNext({ body: { errcode: -2012, errmsg: '登录超时' } }, '/book/bookmarklist');
    } finally {
      release();
    }
    await waitFor(() => js(`return !!document.querySelector('[data-testid="weread-error"]')`), 'no error');
    assert.equal(await inSight('[data-testid="weread-error"]'), true, 'the error is out of sight');
    assert.equal(await js(`return document.querySelector('[data-testid="weread-error"]').textContent`), '登录超时（-2012）');

    // A failed refresh, pressed at the top of the list, is in sight there too.
    await js(`document.querySelector('${BODY}').scrollTop = 0`);
    gateway.failNext({ status: 503, body: 'busy' });
    await js(`document.querySelector('[data-testid="weread-refresh"]').click()`);
    await waitFor(
      async () => (await js(`return document.querySelector('[data-testid="weread-error"]')?.textContent`)) === '微信读书 HTTP 503 Service Unavailable: busy',
      'no refresh error',
    );
    assert.equal(await inSight('[data-testid="weread-error"]'), true, 'the refresh error is out of sight');
    // The lines keep their place under the list: scrolled to the end, they stand after the last book.
    await js(`document.querySelector('${BODY}').scrollTop = 1e9`);
    await waitFor(() => js(`return !!${LAST_BOOK}`), 'the list is not drawn to its end');
    const order = await js(
      `const last = ${LAST_BOOK}.getBoundingClientRect();
       return document.querySelector('[data-testid="weread-error"]').getBoundingClientRect().top >= last.bottom;`,
    );
    assert.equal(order, true);
  });
}

test('the 512 books and the book of 2,300 notes scroll as one list: every place is drawn, and ticks hold', async () => {
  await showMaterials(900, 600);
  for (const share of [0.5, 1, 0.2, 0]) {
    await waitFor(async () => (await drawnAt(share)).holes.length === 0, `a hole in the book list at ${share}`);
  }
  await drawnAt(1);
  assert.equal(await js(`return !!${LAST_BOOK}`), true, 'the book list does not end with its last book');
  await drawnAt(0);
  await js(`document.querySelector('[data-testid="weread-book"]').click()`);
  await waitFor(async () => (await selectedText()) === `已选择 0 / ${NOTE_COUNT} 条`, 'the book did not open');
  for (const share of [0, 0.25, 0.5, 0.75, 1, 0.6, 0.1]) {
    // What a frame drew may be measured and drawn again once more; the place settles.
    await waitFor(async () => (await drawnAt(share)).holes.length === 0, `a hole in the list at ${share}`);
    const { notes } = await drawnAt(share);
    assert.ok(notes > 0 && notes < 200, `${notes} notes drawn at ${share}`);
  }
  // A larger window rewraps the notes: still no hole.
  await app.driver.manage().window().setRect({ width: 1440, height: 1000 });
  await waitFor(async () => (await drawnAt(0.4)).holes.length === 0, 'a hole in the list after a resize');
  await app.driver.manage().window().setRect({ width: 900, height: 600 });
  // The end of the list is the end of the book.
  await drawnAt(1);
  const last = await js(`const n = [...document.querySelectorAll('[data-testid="weread-note"]')].at(-1); n.setAttribute('data-probe', 'last'); return n.textContent`);
  assert.match(last, /第 1799 条划线/);
  assert.equal(await inSight('[data-probe="last"]'), true, 'the last note is not at the end of the list');

  // A tick in the middle of the book stays when its note goes out of sight and comes back.
  await drawnAt(0.5);
  const id = await js(
    `const v = document.querySelector(arguments[0]).getBoundingClientRect();
     const box = [...document.querySelectorAll('[data-testid="weread-note"]')].find((n) => n.getBoundingClientRect().top >= v.top);
     box.querySelector('input').click();
     return box.dataset.measure;`,
    BODY,
  );
  await waitFor(async () => (await selectedText()) === `已选择 1 / ${NOTE_COUNT} 条`, 'the tick did not count');
  await drawnAt(0);
  assert.equal(await js(`return !!document.querySelector('[data-measure="' + arguments[0] + '"]')`, id), false);
  await drawnAt(0.5);
  await waitFor(() => js(`return document.querySelector('[data-measure="' + arguments[0] + '"] input')?.checked === true`, id), 'the tick was lost');
});
