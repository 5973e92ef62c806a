// Full-length cards in the real program: a card of six long sections and a long title, in every
// card style and visual layout, on a portrait and a landscape canvas, in the carousel and the
// grid. Every text of the card lies inside the frame's content box and clear of the footer, or
// the card says that it is too full and its export is refused with the card named.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { reloadPage, useApp, By } from './harness.mjs';
import path from 'node:path';
import { SIX, clearDownloads, downloads, openStudio, spread, waitFor, waitForDownloads } from './cards_helpers.mjs';

const app = useApp();
const js = (script, ...args) => app.driver.executeScript(script, ...args);
const errorLine = () => js("return document.querySelector('[data-card-error]')?.textContent ?? ''");

const STYLES = ['editorial', 'swiss', 'chinese', 'bauhaus', 'wabi', 'cyber', 'impressionist'];
const LAYOUTS = ['numbers', 'quote', 'chips', 'contrast'];
const COMBOS = [
  ...STYLES.map((style) => ({ style, layout: 'default' })),
  ...['editorial', 'swiss'].flatMap((style) => LAYOUTS.map((layout) => ({ style, layout }))),
];
const SIZES = [
  { ratio: 'portrait-3-4', width: 1080, height: 1440 },
  { ratio: 'landscape-16-9', width: 1920, height: 1080 },
];

/**
 * What of the active card's text lies outside the frame's content box or reaches the footer,
 * in canvas pixels; [] when all of it is inside. Texts are the elements with text of their own
 * in the content column, the footer's own excepted.
 */
const OUTSIDE = `
  const frame = document.querySelector('[data-card-index="0"] [data-card-frame]');
  const f = frame.getBoundingClientRect();
  const scale = f.width / frame.offsetWidth;
  const pad = parseFloat(getComputedStyle(frame).paddingLeft) * scale;
  const footer = frame.querySelector('[data-card-footer]');
  const bottom = footer ? footer.getBoundingClientRect().top : f.bottom - pad;
  const box = { left: f.left + pad, right: f.right - pad, top: f.top + pad, bottom };
  const out = [];
  for (const el of frame.querySelectorAll('*')) {
    if (footer && footer.contains(el)) continue;
    if (el.closest('[aria-hidden="true"]')) continue;
    const own = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
    if (!own) continue;
    // The web view gives the rectangles inside a zoomed box divided by its zoom.
    const zoomed = el.closest('[data-card-body-box] > *');
    const k = zoomed ? zoomed.parentElement.getBoundingClientRect().width / zoomed.getBoundingClientRect().width : 1;
    const b = el.getBoundingClientRect();
    const r = { left: b.left * k, right: b.right * k, top: b.top * k, bottom: b.bottom * k };
    const over = Math.max(box.left - r.left, r.right - box.right, box.top - r.top, r.bottom - box.bottom) / scale;
    if (over > 1) out.push(el.textContent.slice(0, 12) + ' +' + Math.round(over) + 'px');
  }
  return out;`;

async function pick(style, layout) {
  await app.driver.findElement(By.xpath(`//button[@role='radio'][.//span[@data-style-id='${style}']]`)).click();
  if (layout !== 'default' || ['editorial', 'swiss'].includes(style)) {
    await js(`document.querySelector('[data-layout-id="${layout}"]').closest('button').click()`);
  }
  await waitFor(`${style} × ${layout}`, () =>
    js(
      `const frame = document.querySelector('[data-card-index="0"] [data-card-frame]');
       return !!frame && !!frame.querySelector(arguments[0]);`,
      layout === 'default' ? `[data-card-style="${style}"]` : `[data-card-layout="${layout}"]`,
    ));
}

test('a six-section card stays inside its content box in every style and layout, or says it is too full', async () => {
  await js(
    "localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards: [{ copy: arguments[0], plan: null }], activeCardIndex: 0 } }))",
    SIX,
  );
  await reloadPage(app.driver);
  await openStudio(app);
  const faults = [];
  let tooFull = 0;
  for (const size of SIZES) {
    await app.driver.findElement(By.css(`#card-ratio option[value="${size.ratio}"]`)).click();
    await waitFor(`the ${size.width}×${size.height} canvas`, () =>
      js(`return document.querySelector('[data-card-index="0"] [data-card-frame]').offsetWidth === ${size.width}`));
    for (const mode of ['轮播', '平铺']) {
      await app.driver.findElement(By.xpath(`//button[normalize-space(.)='${mode}']`)).click();
      for (const { style, layout } of COMBOS) {
        await pick(style, layout);
        const marked = await js("return document.querySelector('[data-card-index=\"0\"] [data-card-frame]').dataset.cardTooFull === 'true'");
        const noticed = await js("return document.querySelector('[data-card-index=\"0\"] [data-card-notice]')?.textContent ?? ''");
        const outside = await js(OUTSIDE);
        const where = `${size.width}×${size.height} ${mode} ${style} × ${layout}`;
        if (marked) {
          tooFull++;
          if (!noticed.includes('文字太多')) faults.push(`${where}: marked too full without a notice`);
        } else if (outside.length > 0) {
          faults.push(`${where}: ${outside.join(', ')}`);
        }
      }
    }
  }
  assert.deepEqual(faults, []);
  console.log(`too full at the smallest step: ${tooFull} of ${SIZES.length * 2 * COMBOS.length}`);

  // The PNG is drawn from the same frame: the padding under the footer's rule holds no text.
  await app.driver.findElement(By.xpath("//button[normalize-space(.)='轮播']")).click();
  await pick('editorial', 'default');
  clearDownloads(app);
  const rule = await js(`const frame = document.querySelector('[data-card-index="0"] [data-card-frame]');
    const f = frame.getBoundingClientRect();
    return (frame.querySelector('[data-card-footer]').getBoundingClientRect().top - f.top) / (f.width / frame.offsetWidth);`);
  await app.driver.findElement(By.css('[data-card-export="current"]')).click();
  const name = '01-' + SIX.title + '-1920x1080.png';
  await waitForDownloads(app, [name]);
  const band = spread(path.join(app.profile.downloads, name), 960, Math.round(rule) + 18, 1600, 24);
  assert.ok(band < 0.01, `text under the footer's rule in the PNG (spread ${band})`);
});

test('a card that does not fit even at the smallest step says so and is not exported', async () => {
  clearDownloads(app);
  const long = { ...SIX, sections: SIX.sections.map((s) => ({ ...s, body: s.body.repeat(4) })) };
  await js(
    "localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards: [{ copy: arguments[0], plan: null }, { copy: arguments[1], plan: null }], activeCardIndex: 0 } }))",
    long,
    SIX,
  );
  await reloadPage(app.driver);
  await openStudio(app);
  await pick('editorial', 'default');
  await waitFor('the notice', async () => /文字太多/.test(await js("return document.querySelector('[data-card-index=\"0\"] [data-card-notice]')?.textContent ?? ''")));
  await app.driver.findElement(By.xpath("//button[normalize-space(.)='导出全部 2 张']")).click();
  await waitFor('the refusal', async () => (await errorLine()) !== '');
  assert.equal(await errorLine(), '第 1 张卡片文字太多，放不下，没有导出。请删减内容后再导出。');
  assert.deepEqual(downloads(app), []);
  await app.driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
  try {
    await waitFor('the English notice', async () =>
      (await js("return document.querySelector('[data-card-index=\"0\"] [data-card-notice]')?.textContent ?? ''")) ===
      'Too much text: it does not fit even at the smallest size. Shorten it.');
    await app.driver.findElement(By.css('[data-card-export="current"]')).click();
    await waitFor('the English refusal', async () => /^Card 1 holds too much text/.test(await errorLine()));
  } finally {
    await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click();
  }
});
