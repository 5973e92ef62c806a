// Helpers shared by the article screen's end-to-end tests: waiting, the screen itself, the
// program's native dialogs, and pixels of a screenshot.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { PATIENCE_MS, By, Key, afterFrames, sleep, waitFor } from './harness.mjs';
import { dialogNamed, focusMainWindow, mainWindowId, pressKeys, windowsOf } from './nativeDialogs.mjs';

export { dialogNamed, focusMainWindow, mainWindowId, pressKeys, sleep, waitFor, windowsOf };

/** `gzh_render` arguments as the article screen sends them with its default options. */
export const renderArgs = (markdown, extra = {}) => ({
  markdown,
  theme_id: 'wexa-green',
  keyword_mode: 'heuristic',
  author: '',
  bio: '',
  fullwidth_punct: true,
  auto_number: true,
  toc: true,
  ai_keywords: [],
  ...extra,
});

export async function openArticleScreen(app) {
  const nav = await app.driver.findElement(By.xpath("//nav//button[contains(., '图文') or contains(., 'Article')]"));
  await nav.click();
  await waitFor('the article screen', () => app.driver.executeScript("return !!document.querySelector('[data-screen=\"gzh\"] textarea')"));
}

/** Waits until the preview frame shows its first page. */
export async function waitForFirstPreview(app) {
  await waitFor('the first preview', () => app.driver.executeScript("return performance.getEntriesByName('article-preview-shown').length > 0"));
}

const SERIALIZE = `const serialize = (doc) => (doc.doctype ? '<!DOCTYPE ' + doc.doctype.name + '>' : '') + doc.documentElement.outerHTML;`;

/** The document the preview frame shows, written out as markup; '' while there is none. */
export const shownPage = (app) =>
  app.driver.executeScript(
    `${SERIALIZE}
     const doc = document.querySelector('iframe[title="preview"]')?.contentDocument;
     return doc && doc.URL === 'about:srcdoc' ? serialize(doc) : '';`,
  );

/** The document of `page` (a page the host wrapped), written out as `shownPage` writes. */
export const asShown = (app, page) =>
  app.driver.executeScript(`${SERIALIZE} return serialize(new DOMParser().parseFromString(arguments[0], 'text/html'));`, page);

const pictureSources = (page) => [...page.matchAll(/<img [^>]*?src="([^"]*)"/g)].map((m) => m[1]);

/**
 * Whether the preview frame shows the document of `expected`, a page the host wrapped around
 * the article with its data URLs: where the frame names a picture by an object URL, and each
 * such URL stands for one data URL of `expected` at the same places and no other, the data URL
 * counts as shown. Also how many object URLs the frame's document holds.
 */
export async function previewPage(app, expected) {
  const page = await shownPage(app);
  const wanted = await asShown(app, expected);
  const shown = pictureSources(page);
  const wantedSources = pictureSources(wanted);
  const urls = new Map();
  const datas = new Map();
  if (shown.length !== wantedSources.length) return { same: false, pictures: -1 };
  for (const [i, src] of shown.entries()) {
    if (!src.startsWith('blob:')) continue;
    const data = wantedSources[i];
    if ((urls.get(src) ?? data) !== data || (datas.get(data) ?? src) !== src) return { same: false, pictures: -1 };
    urls.set(src, data);
    datas.set(data, src);
  }
  let mended = page;
  for (const [url, data] of urls) mended = mended.split(url).join(data);
  return { same: mended === wanted, pictures: urls.size };
}

/**
 * The pictures of the preview frame's document: how many, the sizes of those drawn, and how
 * many of them come from object URLs, in all and drawn.
 */
export const framePictures = (app) =>
  app.driver.executeScript(
    `const doc = document.querySelector('iframe[title="preview"]')?.contentDocument;
     const images = doc ? [...doc.images] : [];
     const drawn = (i) => i.complete && i.naturalWidth > 0;
     const objects = images.filter((i) => i.getAttribute('src').startsWith('blob:'));
     return {
       count: images.length,
       drawn: images.filter(drawn).map((i) => [i.naturalWidth, i.naturalHeight]),
       objects: objects.length,
       objectsDrawn: objects.filter(drawn).length,
     };`,
  );

/**
 * Stores as the draft an article of at least `bytes` bytes (UTF-8), which the article screen
 * opens with; gives its length in characters.
 */
export const storeLongDraft = (app, bytes) =>
  app.driver.executeScript(
    `const parts = ['# 一篇长文'];
     const size = () => new TextEncoder().encode(parts.join('\\n\\n')).length;
     for (let n = 1; n % 100 !== 0 || size() < arguments[0]; n++) {
       parts.push('## 第 ' + n + ' 节', '这是第 ' + n + ' 段，含有**加粗**、*斜体*、\`行内代码\`和[链接](https://example.com/' + n + ')。', '- 要点一\\n- 要点二');
     }
     localStorage.setItem('quorvel-markdown-draft', parts.join('\\n\\n'));
     return parts.join('\\n\\n').length;`,
    bytes,
  );

/** The Markdown editor of the article screen. */
export const EDITOR = '[data-testid="markdown-editor"]';

export const editorValue = (app) => app.driver.executeScript('return document.querySelector(arguments[0]).value', EDITOR);
export const toastText = (app) => app.driver.executeScript("return document.querySelector('[data-testid=\"article-toast\"]')?.textContent ?? null");

export async function typeArticle(app, text) {
  const area = await app.driver.findElement(By.css(EDITOR));
  await area.click();
  await area.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.DELETE);
  // A line feed is the Return key to the driver.
  await area.sendKeys(text.replace(/\n/g, Key.RETURN));
  await waitFor('the typed text', async () => (await editorValue(app)) === text);
}

/** Sets the window's size and waits until the page has taken it. */
export async function setWindowSize(app, width, height) {
  await app.driver.manage().window().setRect({ width, height });
  await waitFor(`a ${width}x${height} page`, async () => {
    const [w, h] = await app.driver.executeScript('return [innerWidth, innerHeight]');
    return w === width && h === height;
  });
  // The screen follows the size a moment later (its split is clamped to the new width).
  await waitFor('the screen to fit the window', () =>
    app.driver.executeScript("const s = document.querySelector('main [data-screen]'); return !s || s.scrollWidth <= s.clientWidth + 1;"));
  await afterFrames(app.driver);
}

/** Closes every message box of the program (the page's alerts) with Return. */
export async function dismissMessageBoxes(app, expected = 1) {
  let closed = 0;
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline && closed < expected) {
    const id = dialogNamed(app.pids(), /WM_NAME/);
    if (id) {
      try {
        execFileSync('xdotool', ['windowfocus', '--sync', id], { stdio: 'ignore' });
        execFileSync('xdotool', ['key', 'Return'], { stdio: 'ignore' });
        closed++;
      } catch {
        // closed between the look-up and the key
      }
    }
    await sleep(200);
  }
  return closed;
}

/** The RGB pixels of a rectangle (CSS pixels; the screenshots here are at scale 1). */
export async function screenshotPixels(app, rect) {
  // What was just laid out reaches the snapshot only once frames have been drawn.
  await app.driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));',
  );
  const png = Buffer.from(await app.driver.takeScreenshot(), 'base64');
  const x = Math.round(rect.x), y = Math.round(rect.y);
  const width = Math.round(rect.width), height = Math.round(rect.height);
  const data = execFileSync('convert', ['png:-', '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'], { input: png, maxBuffer: 64 << 20 });
  assert.equal(data.length, width * height * 3, 'cropped outside the screenshot');
  const pixels = [];
  for (let i = 0; i < data.length; i += 3) pixels.push([data[i], data[i + 1], data[i + 2]]);
  return pixels;
}

const channel = (c) => {
  const s = c / 255;
  return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
};
const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
export const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (hi + 0.05) / (lo + 0.05);
};

/**
 * The contrast of drawn text against its background in a patch of pixels: the background is the
 * most common colour, the text the few pixels that stand out from it the most (anti-aliasing
 * only lowers the contrast of the others; taking the eighth best ignores a stray pixel).
 */
export function textContrast(pixels) {
  const counts = new Map();
  for (const p of pixels) counts.set(p.join(','), (counts.get(p.join(',')) ?? 0) + 1);
  const background = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0].split(',').map(Number);
  const ranked = pixels.map((p) => contrast(p, background)).sort((a, b) => b - a);
  return { background, contrast: ranked[Math.min(7, ranked.length - 1)] };
}
