// Card pictures with a transparent ground: a logo on a dark card lets the card show through
// wherever the logo is transparent, in the carousel, in the grid and in the exported PNG, and is
// stored as a PNG; an opaque photo is still stored as the JPEG it always was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By, useApp } from './harness.mjs';
import { screenshotPixels } from './article_helpers.mjs';
import { clearDownloads, noiseJpeg, oneSectionCard, openStudio, pixel, startOnCardState, uploadPicture, waitFor, waitForDownloads } from './cards_helpers.mjs';

// One dark card in the custom palette (its ground is #17202A).
const app = useApp({
  ready: (handle) =>
    startOnCardState(handle.driver, { themeId: 'custom', cards: [oneSectionCard('透明标志', '标志的透明底透出卡片')], activeCardIndex: 0 }),
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);

/** A 400 × 300 logo: a red disc on a transparent ground. */
const LOGO = execFileSync('convert', ['-size', '400x300', 'xc:none', '-fill', '#e03030', '-draw', 'circle 200,150 200,50', 'png:-']);

/**
 * Points of the first card: three in the logo's transparent corners and its red centre, each as
 * shares of the picture's inner box (inside its border).
 */
const SPOTS = [
  [0.08, 0.08],
  [0.92, 0.08],
  [0.08, 0.92],
];
const CENTRE = [0.5, 0.5];

/**
 * Where the spots lie, on screen and on the full-size card, measured on the picture shown now;
 * `box` is that picture's inner box on screen, `frame` the card frame's.
 */
const spotsOnCard = () =>
  js(`const frame = document.querySelector('[data-card-index="0"] [data-card-frame]').getBoundingClientRect();
      const img = document.querySelector('[data-card-index="0"] img[data-card-picture]');
      const r = img.getBoundingClientRect();
      const scale = frame.width / 1080;
      const b = 3 * scale;
      return { scale, frame: { x: frame.left, y: frame.top }, box: { x: r.left + b, y: r.top + b, width: r.width - 2 * b, height: r.height - 2 * b } };`);

function place(geometry, [fx, fy]) {
  const { box, frame, scale } = geometry;
  const screen = { x: box.x + fx * box.width, y: box.y + fy * box.height };
  return { screen, card: { x: Math.round((screen.x - frame.x) / scale), y: Math.round((screen.y - frame.y) / scale) } };
}

const onScreen = async ({ x, y }) => (await screenshotPixels(app, { x: x - 1, y: y - 1, width: 3, height: 3 }))[4];

const close = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 6);
const isRed = ([r, g, b]) => r > 150 && g < 110 && b < 110;

async function showView(label) {
  await app.driver.findElement(By.xpath(`//div[@role='group']//button[normalize-space(.)='${label}']`)).click();
  const stage = label === '平铺' ? 'grid' : 'carousel';
  await waitFor(`the ${stage}`, () => js(`return !!document.querySelector('[data-card-stage="${stage}"] [data-card-index="0"] [data-card-frame]')`));
}

async function exportCard() {
  clearDownloads(app);
  await app.driver.findElement(By.xpath("//button[normalize-space(.)='导出当前 PNG']")).click();
  const file = '01-透明标志-1080x1440.png';
  await waitForDownloads(app, [file]);
  return path.join(app.profile.downloads, file);
}

/** The data URL stored for the first card's picture, read from the image store. */
const storedPicture = () =>
  app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    const text = localStorage.getItem('quorvel-card-results') ?? '';
    const id = /qv-image:\\/\\/([A-Za-z0-9-]+)/.exec(text)?.[1];
    if (!id) { done(null); return; }
    const req = indexedDB.open('quorvel-images', 1);
    req.onerror = () => done(null);
    req.onsuccess = () => {
      const get = req.result.transaction('images').objectStore('images').get(id);
      get.onsuccess = () => { req.result.close(); done(typeof get.result === 'string' ? get.result : null); };
      get.onerror = () => { req.result.close(); done(null); };
    };`);

const pictureShown = (name) =>
  js(
    `const img = document.querySelector('[data-card-index="0"] img[data-card-picture]');
     return !!img && img.src.startsWith('data:') && img.complete && img.naturalWidth > 0
       && !!document.querySelector('[data-card-pane="layout"] [title="' + arguments[0] + '"]');`,
    name,
  );

test('a transparent logo on a dark card shows the card through in the carousel, the grid and the PNG, and is stored as a PNG', async () => {
  await openStudio(app);
  // Where the logo lies in each view; then the card as it is drawn without it, at those spots.
  await uploadPicture(app, LOGO, 'logo.png');
  await waitFor('the logo', () => pictureShown('logo.png'));
  const views = [];
  for (const label of ['轮播', '平铺']) {
    await showView(label);
    views.push({ label, geometry: await spotsOnCard() });
  }
  await app.driver.findElement(By.xpath("//button[normalize-space(.)='移除图片']")).click();
  await waitFor('the card without a picture', () => js('return !document.querySelector(\'[data-card-index="0"] img[data-card-picture]\')'));
  const bare = {};
  for (const view of views) {
    await showView(view.label);
    bare[view.label] = await Promise.all(SPOTS.map((s) => onScreen(place(view.geometry, s).screen)));
  }
  const bareFile = await exportCard();
  const cardSpots = SPOTS.map((s) => place(views[0].geometry, s).card);
  const barePng = cardSpots.map((p) => pixel(bareFile, p.x, p.y));

  await uploadPicture(app, LOGO, 'logo.png');
  await waitFor('the logo again', () => pictureShown('logo.png'));
  for (const view of views) {
    await showView(view.label);
    const shown = [];
    for (const s of SPOTS) shown.push(await onScreen(place(view.geometry, s).screen));
    shown.forEach((colour, i) =>
      assert.ok(close(colour, bare[view.label][i]), `${view.label}: ${colour} under the transparent corner ${i}, the card is ${bare[view.label][i]}`));
    const centre = await onScreen(place(view.geometry, CENTRE).screen);
    assert.ok(isRed(centre), `${view.label}: the logo's disc is ${centre}`);
  }
  await showView('轮播');
  const file = await exportCard();
  cardSpots.forEach((p, i) => {
    const colour = pixel(file, p.x, p.y);
    assert.ok(close(colour, barePng[i]), `PNG: ${colour} under the transparent corner ${i}, the card is ${barePng[i]}`);
  });
  const centre = place(views[0].geometry, CENTRE).card;
  assert.ok(isRed(pixel(file, centre.x, centre.y)), 'PNG: the logo is missing');

  const stored = await waitFor('the stored logo', () => storedPicture());
  assert.match(stored, /^data:image\/png;base64,/);
});

test('an opaque photo is stored as the same JPEG as ever: on white, at quality 0.86', async () => {
  const bytes = noiseJpeg(5);
  await uploadPicture(app, bytes, 'photo.jpg', 'image/jpeg');
  await waitFor('the photo', () => pictureShown('photo.jpg'));
  const stored = await waitFor('the stored photo', async () => {
    const url = await storedPicture();
    return url?.startsWith('data:image/jpeg') ? url : null;
  });
  // The encoding the studio has always used for a picture: scaled to at most 1800 px a side,
  // drawn over white and encoded as a JPEG at quality 0.86.
  const expected = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const data = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     createImageBitmap(new Blob([data], { type: 'image/jpeg' })).then((bitmap) => {
       const scale = Math.min(1, 1800 / Math.max(bitmap.width, bitmap.height));
       const canvas = document.createElement('canvas');
       canvas.width = Math.max(1, Math.round(bitmap.width * scale));
       canvas.height = Math.max(1, Math.round(bitmap.height * scale));
       const ctx = canvas.getContext('2d');
       ctx.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
       ctx.globalCompositeOperation = 'destination-over';
       ctx.fillStyle = '#fff';
       ctx.fillRect(0, 0, canvas.width, canvas.height);
       done(canvas.toDataURL('image/jpeg', 0.86));
     }, (e) => done(String(e)));`,
    bytes.toString('base64'),
  );
  assert.ok(stored === expected, `the stored photo (${stored.length} chars) differs from the JPEG it always was (${expected.length} chars)`);
});
