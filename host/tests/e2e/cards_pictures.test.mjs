// Card pictures of photo size in the real program: the first PNG export after a start has every
// picture in it, for the current card and for all cards; a new picture shows once it is stored,
// while its card's edits are written at once, so ending the program while it is being saved
// loses no edit and leaves the card its earlier picture; full storage is said, in the interface
// language.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { reloadPage, useApp, By, fillLocalStorage, Key, removeFillers } from './harness.mjs';
import { clearDownloads, noiseJpeg, openStudio, pngSize, spread, uploadPicture, waitFor, waitForDownloads } from './cards_helpers.mjs';

const app = useApp();

const js = (script, ...args) => app.driver.executeScript(script, ...args);
const errorLine = () => js("return document.querySelector('[data-card-error]')?.textContent ?? ''");
const status = () => js("return document.querySelector('[data-card-status]')?.textContent ?? ''");
const storedText = () => js("return localStorage.getItem('quorvel-card-results')");
const notice = (i) => js(`return document.querySelector('[data-card-index="${i}"] [data-card-notice]')?.textContent ?? ''`);

const copy = (title) => ({
  title,
  subtitle: '',
  sections: [{ heading: '要点', body: title + '的正文' }],
  footer: '',
});

/** Whether card i shows a decoded picture whose name (in the picture panel) is `name`. */
const pictureShown = (i, name) =>
  js(
    `const img = document.querySelector('[data-card-index="${i}"] img[data-card-picture]');
     const named = arguments[0] === null || !!document.querySelector('[data-card-pane="layout"] [title="' + arguments[0] + '"]');
     return !!img && img.src.startsWith('data:') && img.complete && img.naturalWidth > 0 && named;`,
    name ?? null,
  );

/** The pictures the stored cards name, each with whether its record is in the image store. */
const storedPictures = () =>
  app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const text = localStorage.getItem('quorvel-card-results') ?? '';
    const ids = [...new Set([...text.matchAll(/qv-image:\\/\\/([A-Za-z0-9-]+)/g)].map((m) => m[1]))];
    const req = indexedDB.open('quorvel-images', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('images');
    req.onerror = () => done(false);
    req.onsuccess = () => {
      const store = req.result.transaction('images').objectStore('images');
      Promise.all(ids.map((id) => new Promise((r) => { const g = store.getKey(id); g.onsuccess = () => r(g.result !== undefined); g.onerror = () => r(false); })))
        .then((found) => { req.result.close(); done(ids.map((id, i) => [id, found[i]])); });
    };`);

/**
 * Keeps a write transaction on the image store open (as a slow disk would), so that no picture
 * can be stored while the page lasts.
 */
async function holdPictureStore() {
  await js(`const req = indexedDB.open('quorvel-images', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('images');
    req.onsuccess = () => {
      const store = req.result.transaction('images', 'readwrite').objectStore('images');
      const spin = () => {
        window.__holding = true;
        store.get('none').onsuccess = spin;
      };
      store.get('none').onsuccess = spin;
    };`);
  await waitFor('the held image store', () => js('return window.__holding === true'));
}

async function selectCard(i) {
  const active = () => js(`return !!document.querySelector('[data-card-index="${i}"][data-active="true"]')`);
  if (!(await active())) await app.driver.findElement(By.css('button[aria-label="下一张"], button[aria-label="Next"]')).click();
  await waitFor(`card ${i + 1} active`, active);
}

async function startWithCards(titles) {
  await js(
    "localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards: arguments[0], activeCardIndex: 0 } }))",
    titles.map((title) => ({ copy: copy(title), plan: null })),
  );
  await reloadPage(app.driver);
  await openStudio(app);
}

// The floating picture's centre: 72 % × 22 % of a 1080 × 1440 card.
const PICTURE_CENTRE = [1080 * 0.72, 1440 * 0.22];

test('the first export after a start has the photo-size picture, for the current card and for all cards', async () => {
  await startWithCards(['第一张', '第二张']);
  await uploadPicture(app, noiseJpeg(1), 'noise-1.jpg', 'image/jpeg');
  await waitFor('the first picture', () => pictureShown(0, 'noise-1.jpg'));
  await selectCard(1);
  await uploadPicture(app, noiseJpeg(2), 'noise-2.jpg', 'image/jpeg');
  await waitFor('the second picture', () => pictureShown(1, 'noise-2.jpg'));
  assert.equal(await errorLine(), '');
  await waitFor('both pictures stored', async () => {
    const pictures = await storedPictures();
    return pictures.length === 2 && pictures.every(([, found]) => found);
  }, 60000);

  const name = (i, title) => `0${i + 1}-${title}-1080x1440.png`;
  const runs = [
    { label: '导出当前 PNG', files: [name(1, '第二张')] },
    { label: '导出全部 2 张', files: [name(0, '第一张'), name(1, '第二张')] },
  ];
  for (const run of runs) {
    await app.restart();
    clearDownloads(app);
    await openStudio(app);
    await waitFor('both pictures again', async () => (await pictureShown(0)) && (await pictureShown(1)));
    await app.driver.findElement(By.xpath(`//button[normalize-space(.)='${run.label}']`)).click();
    await waitForDownloads(app, run.files);
    for (const file of run.files) {
      const full = path.join(app.profile.downloads, file);
      assert.deepEqual(pngSize(full), [1080, 1440]);
      // Noise differs from pixel to pixel; the empty box a missing picture leaves is one colour.
      const s = spread(full, ...PICTURE_CENTRE);
      assert.ok(s > 0.1, `${run.label}: ${file} has no picture (spread ${s})`);
    }
  }
});

test('ending the program while a picture is being saved keeps the edits, and the card its earlier picture', async () => {
  await selectCard(0);
  // The picture cannot be stored before the program ends; the edits must not wait for it.
  await holdPictureStore();
  await uploadPicture(app, noiseJpeg(3), 'noise-3.jpg', 'image/jpeg');
  await waitFor('the picture being saved', () =>
    js("return [...document.querySelectorAll('[data-card-pane=\"layout\"] button')].some((b) => b.textContent === '保存图片中...')"));
  const title = await app.driver.findElement(By.css('#card-manual-title'));
  await title.sendKeys(Key.END, '（改过）');
  await waitFor('the edit in the preview', async () => /第一张（改过）/.test(await status()));
  assert.ok(await pictureShown(0, 'noise-1.jpg'), 'the card no longer shows its earlier picture');
  process.kill(app.pids()[0], 'SIGKILL');

  await app.restart();
  await openStudio(app);
  await waitFor('the edited title', async () => /第一张（改过）\s*1 \/ 2/.test(await status()));
  await waitFor('the earlier picture', () => pictureShown(0, 'noise-1.jpg'));
  assert.equal(await notice(0), '');
  assert.equal(await notice(1), '', 'the second card, stored before, lost its picture');
  await waitFor('the second card’s picture', () => pictureShown(1));
});

test('full storage is said at once, in the interface language, and nothing stored is lost', async () => {
  const before = await storedText();
  const picturesBefore = await storedPictures();
  const filled = await fillLocalStorage(app.driver);
  assert.ok(filled > 1, 'local storage never filled up');
  const cases = [
    { lang: null, text: '本程序的存储空间已满：卡片的修改和新加的图片没有保存。请删除不用的卡片或图片后再试。' },
    {
      lang: 'Switch to English',
      text: "The program's storage is full: the card changes and the new picture were not saved. Remove cards or pictures you no longer need and try again.",
    },
  ];
  try {
    for (const [i, c] of cases.entries()) {
      if (c.lang) await app.driver.findElement(By.css(`button[aria-label="${c.lang}"]`)).click();
      // A longer name than the last picture's: the stored state grows.
      await uploadPicture(app, noiseJpeg(10 + i), `picture-taken-with-a-long-file-name-${i}.jpg`, 'image/jpeg');
      await waitFor('a message', async () => (await errorLine()) !== '');
      assert.equal(await errorLine(), c.text);
    }
  } finally {
    await removeFillers(app.driver, filled);
    await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click().catch(() => undefined);
  }
  assert.equal(await storedText(), before);
  assert.deepEqual(await storedPictures(), picturesBefore);
  assert.ok(picturesBefore.some(([, found]) => found));
});
