// Full-length cards in the real program: a card of six long sections and a long title, in every
// card style and visual layout, on a portrait and a landscape canvas, in the carousel and the
// grid. Every text of the card lies inside the frame's content box and clear of the footer, or
// the card says that it is too full; it is exported all the same, and the export says so.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { afterFrames, reloadPage, setFieldValue, useApp, By } from './harness.mjs';
import path from 'node:path';
import {
  DRAWN_BELOW_BODY,
  LONG_TITLE_SIX,
  SHORT_TITLE_SIX,
  SIX,
  clearDownloads,
  downloads,
  openStudio,
  pngSize,
  solidPng,
  spread,
  waitFor,
  waitForDownloads,
} from './cards_helpers.mjs';

const app = useApp();
const js = (script, ...args) => app.driver.executeScript(script, ...args);
const errorLine = () => js("return document.querySelector('[data-card-error]')?.textContent ?? ''");

const STYLES = ['editorial', 'swiss', 'chinese', 'bauhaus', 'wabi', 'cyber', 'impressionist'];
const LAYOUTS = ['numbers', 'quote', 'chips', 'contrast'];
const COMBOS = [
  ...STYLES.map((style) => ({ style, layout: 'default' })),
  ...['editorial', 'swiss'].flatMap((style) => LAYOUTS.map((layout) => ({ style, layout }))),
];
const FIT_STEPS = [1, 0.94, 0.88, 0.82, 0.76, 0.7];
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

const seedCards = (cards) =>
  js("localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards: arguments[0], activeCardIndex: 0 } }))", cards);
const seed = (copies) => seedCards(copies.map((copy) => ({ copy, plan: null })));
const noticeOf = (i) => js(`return document.querySelector('[data-card-index="${i}"] [data-card-notice]')?.textContent ?? ''`);
const markedTooFull = (i) => js(`return document.querySelector('[data-card-index="${i}"] [data-card-frame]').dataset.cardTooFull === 'true'`);
const exportNote = () => js("return document.querySelector('[data-card-export-note]')?.textContent ?? ''");
const pngName = (i, copy, size = '1080x1440') => `${String(i + 1).padStart(2, '0')}-${copy.title}-${size}.png`;

async function canvas(ratio, width) {
  await app.driver.findElement(By.css(`#card-ratio option[value="${ratio}"]`)).click();
  await waitFor(`the ${width} wide canvas`, () =>
    js(`return document.querySelector('[data-card-index="0"] [data-card-frame]').offsetWidth === ${width}`));
}

// A picture inserted at the end of the card, as the picture panel leaves it after an upload.
const PICTURE = 'data:image/png;base64,' + solidPng('#88aacc', 400, 300).toString('base64');
const atTheEnd = (copy) => ({ copy, plan: null, image: { src: PICTURE, originalSrc: PICTURE, name: 'p.png', mode: 'end', opacity: 0.9, size: 34, x: 72, y: 22 } });
const px = (v) => (v == null ? 'nothing' : v.toFixed(1) + ' px');
const endPicturesLoaded = () =>
  waitFor('the pictures at the cards\' ends', () =>
    js("return [...document.querySelectorAll('[data-card-picture=\"end\"]')].every((img) => img.complete && img.naturalWidth > 0)"));

test("nothing a section draws reaches past its body box, into the footer or the room above a picture at its end, unless the card says it is too full", async () => {
  const cards = [
    { what: 'long title', card: { copy: LONG_TITLE_SIX, plan: null } },
    { what: 'short title', card: { copy: SHORT_TITLE_SIX, plan: null } },
    { what: 'six sections and a picture at the end', card: atTheEnd(SIX) },
    { what: 'long title and a picture at the end', card: atTheEnd(LONG_TITLE_SIX) },
  ];
  await seedCards(cards.map((c) => c.card));
  await reloadPage(app.driver);
  await openStudio(app);
  await app.driver.findElement(By.xpath("//button[normalize-space(.)='平铺']")).click();
  const faults = [];
  const steps = [];
  for (const size of SIZES) {
    await canvas(size.ratio, size.width);
    for (const { style, layout } of COMBOS) {
      await pick(style, layout);
      await endPicturesLoaded();
      await afterFrames(app.driver);
      const drawn = [];
      for (const [i, c] of cards.entries()) {
        const r = await js(DRAWN_BELOW_BODY, i);
        const where = `${size.width}×${size.height} ${style} × ${layout}, ${c.what}`;
        if (r.boxes === null) faults.push(`${where}: no sections drawn`);
        else if (!r.tooFull && r.glyphs > 2) faults.push(`${where}: text ends ${px(r.glyphs)} below the body box at zoom ${r.zoom}`);
        else if (!r.tooFull && r.painted > 2) faults.push(`${where}: a section's frame or ground ends ${px(r.painted)} below the body box at zoom ${r.zoom}`);
        drawn.push(`${r.tooFull ? 'too full' : r.zoom} (${px(r.glyphs)})`);
      }
      steps.push(`${size.width}×${size.height} ${style} × ${layout}: ${drawn.join(' / ')}`);
    }
  }
  console.log('zoom and the lowest text against the body box (' + cards.map((c) => c.what).join(' / ') + '):\n' + steps.join('\n'));
  assert.deepEqual(faults, []);
});

test('a card with a picture at its end is drawn smaller, or marked too full, only for what it draws', async () => {
  const long = { ...SIX, title: '正文太长', sections: SIX.sections.map((s) => ({ ...s, body: s.body.repeat(3) })) };
  // Each case: the card, where it is drawn, and what the fit makes of it.
  const cases = [
    // The section's own padding, with nothing drawn in it, passes the body box: it is room.
    // One step larger its text would run below the body box; in a region it would be cut.
    { what: 'padding alone past the body box', copy: SHORT_TITLE_SIX, style: 'impressionist', layout: 'default', ratio: 'portrait-3-4', expect: 'fits', larger: 'runs out' },
    { what: 'padding alone past a region', copy: SIX, style: 'swiss', layout: 'quote', ratio: 'landscape-16-9', expect: 'fits' },
    // A ground or a rule that would pass it takes the card a step smaller, or marks it.
    { what: 'a ground past the body box one step larger', copy: SHORT_TITLE_SIX, style: 'bauhaus', layout: 'default', ratio: 'portrait-3-4', expect: 'smaller' },
    { what: 'a rule past the body box at the smallest step', copy: long, style: 'swiss', layout: 'default', ratio: 'portrait-3-4', expect: 'full' },
    // Text that runs into the picture even at the smallest step.
    { what: 'text into the picture', copy: long, style: 'impressionist', layout: 'default', ratio: 'portrait-3-4', expect: 'full' },
  ];
  const faults = [];
  for (const c of cases) {
    await seedCards([atTheEnd(c.copy)]);
    await reloadPage(app.driver);
    await openStudio(app);
    await canvas(c.ratio, c.ratio === 'landscape-16-9' ? 1920 : 1080);
    await pick(c.style, c.layout);
    await endPicturesLoaded();
    await afterFrames(app.driver);
    const r = await js(DRAWN_BELOW_BODY, 0);
    const where = `${c.what} (${c.style} × ${c.layout}, ${c.ratio})`;
    const step = FIT_STEPS.indexOf(Number(r.zoom));
    // Measured at the next larger step, where there is one.
    const larger = step > 0 ? await js(DRAWN_BELOW_BODY, 0, FIT_STEPS[step - 1]) : null;
    if (c.expect === 'fits') {
      if (r.tooFull) faults.push(`${where}: marked too full`);
      if (!(r.boxes > 2)) faults.push(`${where}: the sections' boxes end inside the body box (${px(r.boxes)}), so the case shows nothing`);
      if (r.glyphs > 2 || r.painted > 2) faults.push(`${where}: something drawn ends below the body box (text ${px(r.glyphs)}, frames ${px(r.painted)})`);
      if (c.larger && larger && !(larger.glyphs > 2)) faults.push(`${where}: drawn at ${r.zoom}, though its text fits one step larger`);
    } else if (c.expect === 'smaller') {
      if (r.tooFull || !larger) faults.push(`${where}: drawn ${r.tooFull ? 'too full' : 'at full size'}`);
      else if (!(larger.painted > 2 && larger.glyphs <= 2)) faults.push(`${where}: one step larger, not its ground alone passes (text ${px(larger.glyphs)}, frames ${px(larger.painted)})`);
    } else {
      if (!r.tooFull) faults.push(`${where}: not marked too full (drawn at ${r.zoom})`);
      if (!(r.glyphs > 2 || r.painted > 2)) faults.push(`${where}: marked, with nothing drawn below the body box`);
    }
  }
  assert.deepEqual(faults, []);
});

test('a card too full even at the smallest step is exported as drawn with the others, and the export says so', async () => {
  clearDownloads(app);
  const long = { ...SIX, title: '放不下的一张', sections: SIX.sections.map((s) => ({ ...s, body: s.body.repeat(4) })) };
  const set = [SIX, long, { ...SIX, title: '第三张' }, { ...SIX, title: '第四张' }];
  await seed(set);
  await reloadPage(app.driver);
  await openStudio(app);
  await pick('editorial', 'quote');
  await waitFor('the notice', async () => /文字太多/.test(await noticeOf(1)));
  assert.deepEqual([await markedTooFull(0), await markedTooFull(2), await markedTooFull(3)], [false, false, false]);

  await app.driver.findElement(By.xpath("//button[normalize-space(.)='导出全部 4 张']")).click();
  const names = set.map((copy, i) => pngName(i, copy));
  await waitForDownloads(app, names);
  await waitFor('the warning', async () => (await exportNote()) !== '');
  assert.equal(await exportNote(), '已导出。第 2 张卡片缩到最小仍放不下，导出的图片中有文字被截去。');
  assert.equal(await errorLine(), '');
  assert.deepEqual(downloads(app), names);
  for (const name of names) assert.deepEqual(pngSize(path.join(app.profile.downloads, name)), [1080, 1440], name);

  // The too-full card alone, in English, on a fresh page (no note from the export above).
  clearDownloads(app);
  await reloadPage(app.driver);
  await openStudio(app);
  await pick('editorial', 'quote');
  await app.driver.findElement(By.css('button[aria-label="下一张"]')).click();
  await waitFor('the second card active', () => js(`return document.querySelector('[data-card-index="1"]').dataset.active === 'true'`));
  await app.driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
  try {
    await waitFor('the English notice', async () =>
      (await noticeOf(1)) === 'Too much text: it does not fit even at the smallest size. Shorten it.');
    await app.driver.findElement(By.css('[data-card-export="current"]')).click();
    await waitForDownloads(app, [names[1]]);
    await waitFor('the English warning', async () => /^Exported\./.test(await exportNote()));
    assert.equal(await exportNote(), 'Exported. Card 2 does not fit even at the smallest size: some of its text is cut off in the PNG.');
    assert.deepEqual(downloads(app), [names[1]]);
  } finally {
    await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click();
  }
});

test('a body that its style cuts to a number of lines is not too full; rows that cut their text are', async () => {
  // Bodies long enough to be cut to their lines, under a title of two lines.
  const clamped = { ...SIX, title: SIX.title.repeat(2), sections: SIX.sections.map((s) => ({ ...s, body: s.body.repeat(3) })) };
  const nine = { ...clamped, title: SIX.title, sections: [...clamped.sections, ...clamped.sections.slice(0, 3)] };
  const cases = [
    { what: 'text that fits', copy: SIX, full: false },
    { what: 'bodies cut to their lines', copy: clamped, full: false },
    { what: 'nine rows too low for their lines', copy: nine, full: true },
  ];
  await seed(cases.map((c) => c.copy));
  await reloadPage(app.driver);
  await openStudio(app);
  await canvas('landscape-16-9', 1920);
  const wrong = [];
  for (const style of ['chinese', 'wabi']) {
    await pick(style, 'default');
    for (const [i, c] of cases.entries()) {
      if (c.full) await waitFor(`${style}: ${c.what} marked`, () => markedTooFull(i));
      else if (await markedTooFull(i)) wrong.push(`${style}: ${c.what} is marked too full`);
    }
  }
  assert.deepEqual(wrong, []);
});

test('a word or link wider than the card breaks where it would overflow; what cannot is named', async () => {
  const linked = {
    title: 'Pneumonoultramicroscopicsilicovolcanoconiosis 收藏',
    subtitle: '',
    sections: [
      { heading: '项目主页', body: '地址是 https://example.com/ArchitectureOverviewOfTheWholeSystemWithEveryModuleExplainedInDetail 可以先看看。' },
      { heading: '读后感', body: '文档写得很清楚。' },
    ],
    footer: '笔记',
  };
  await seed([linked]);
  await reloadPage(app.driver);
  await openStudio(app);
  const faults = [];
  for (const { style, layout } of COMBOS) {
    await pick(style, layout);
    const outside = await js(OUTSIDE);
    if (await markedTooFull(0)) faults.push(`${style} × ${layout}: marked too full (${await noticeOf(0)})`);
    else if (outside.length > 0) faults.push(`${style} × ${layout}: ${outside.join(', ')}`);
  }
  assert.deepEqual(faults, []);

  // On the narrowest canvas a title letter at the largest size is wider than the card even at
  // the smallest step: the notice names the word.
  await pick('editorial', 'default');
  await setFieldValue(app.driver, '#card-width', '320');
  await setFieldValue(app.driver, '#card-title-size', '500');
  await waitFor('the too-wide notice', async () => (await noticeOf(0)).startsWith('文字太宽'));
  assert.equal(await noticeOf(0), '文字太宽：“Pneumonoultramicroscopic…”缩到最小仍比卡片宽，请调小字号或加宽画布');
  await app.driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
  try {
    await waitFor('the English too-wide notice', async () => (await noticeOf(0)).startsWith('Text too wide'));
    assert.equal(
      await noticeOf(0),
      'Text too wide: "Pneumonoultramicroscopic…" is wider than the card even at the smallest size. Use a smaller font size or a wider canvas.',
    );
  } finally {
    await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click();
  }
});
