// The article screen as a user sees it at 1440x1000 and at the 900x600 minimum, in both
// languages: the theme gallery keeps its height, tabs open at their top, nothing wraps letter
// by letter, overlaps or is cut without an ellipsis and a tooltip, the preview header's buttons
// keep their whole labels, and a collapsed preview gives its width to the editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PATIENCE_MS, useApp, By } from './harness.mjs';
import { openArticleScreen, setWindowSize, sleep, toastText, waitFor } from './article_helpers.mjs';

const app = useApp({ ready: openArticleScreen });

const SIZES = [
  [1440, 1000],
  [900, 600],
];

const run = (script, ...args) => app.driver.executeScript(script, ...args);
const clickTab = (tab) => app.driver.findElement(By.css(`button[data-tab="${tab}"]`)).click();

// Text that wraps (counted in line boxes of the element's own text), text cut without an
// ellipsis or without itself as the tooltip, and boxes of a row that overlap or leave it.
const LAYOUT_FAULTS = `
  const [textSelectors, rowSelectors] = arguments;
  const faults = [];
  const lineCount = (el) => {
    const tops = new Set();
    for (const node of el.childNodes) {
      if (node.nodeType !== Node.TEXT_NODE || !node.nodeValue.trim()) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) if (r.width > 0) tops.add(Math.round(r.top));
    }
    return tops.size;
  };
  for (const selector of textSelectors) {
    for (const el of document.querySelectorAll(selector)) {
      const text = el.textContent.trim();
      if (!text || el.getBoundingClientRect().width === 0) continue;
      const name = selector + ' "' + text + '"';
      const lines = lineCount(el);
      if (lines > 1) faults.push(name + ' wraps onto ' + lines + ' lines');
      if (el.scrollWidth > el.clientWidth + 1) {
        if (getComputedStyle(el).textOverflow !== 'ellipsis') faults.push(name + ' is cut without an ellipsis');
        if (el.title !== text) faults.push(name + ' is cut without its whole text as tooltip');
      }
    }
  }
  for (const selector of rowSelectors) {
    for (const row of document.querySelectorAll(selector)) {
      const box = row.getBoundingClientRect();
      const kids = [...row.children].map((k) => [k, k.getBoundingClientRect()]).filter(([, r]) => r.width > 0);
      kids.forEach(([k, r], i) => {
        const name = selector + ' > ' + (k.textContent.trim() || k.tagName);
        if (r.left < box.left - 0.5 || r.right > box.right + 0.5) faults.push(name + ' leaves its row');
        const prev = kids[i - 1]?.[1];
        const sameLine = prev && r.top < prev.bottom - 0.5 && prev.top < r.bottom - 0.5;
        if (sameLine && r.left < prev.right - 0.5) faults.push(name + ' overlaps the box before it');
      });
    }
  }
  return faults;`;

const HEADER = '[data-testid="article-preview-header"]';
const TEXTS = [
  'button[data-tab]',
  HEADER + ' button',
  HEADER + ' span',
  '[data-testid="article-tab-body"] span[title]',
  '[data-testid="article-tab-body"] button',
];
const ROWS = [HEADER, HEADER + ' > div', HEADER + ' > div > div', '[data-screen="gzh"] > div > div:first-child'];

const layoutFaults = () => run(LAYOUT_FAULTS, TEXTS, ROWS);
/** The faults `faultsOf` finds once the layout has settled: a resize or a tab change is followed
 *  by a few frames of reflow (many more on a busy machine), so a fault counts only if it never
 *  goes away. */
async function settled(faultsOf) {
  const deadline = Date.now() + PATIENCE_MS;
  let faults = await faultsOf();
  while (faults.length && Date.now() < deadline) {
    await sleep(100);
    faults = await faultsOf();
  }
  return faults;
}
const settledLayoutFaults = () => settled(layoutFaults);
const tabBarHeight = () => run("return document.querySelector('button[data-tab]').parentElement.getBoundingClientRect().height");
const headerHeight = () => run(`return document.querySelector('${HEADER}').getBoundingClientRect().height`);

// The editor column's width limits: its own minimum and maximum, and the preview's minimum
// beside the 4 px splitter.
const EDITOR_MIN = 320;
const EDITOR_MAX = 1000;
const PREVIEW_MIN_WITH_SPLITTER = 364;
const editorWidth = () => run("return document.querySelector('[data-testid=\"article-editor-column\"]').getBoundingClientRect().width");

/** Drags the splitter between editor and preview `dx` pixels to the right, and waits for the
 *  editor to take the width the drag gives it. */
async function dragSplitterBy(dx) {
  const [start, root] = await run(
    `
    const splitter = document.querySelector('div[title="拖拽调整 Markdown 区域宽度"], div[title="Drag to resize Markdown area"]');
    const start = document.querySelector('[data-testid="article-editor-column"]').getBoundingClientRect().width;
    const x = splitter.getBoundingClientRect().left;
    splitter.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: x }));
    const overlay = document.body.lastElementChild;
    overlay.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: x + arguments[0] }));
    overlay.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, clientX: x + arguments[0] }));
    return [start, document.querySelector('[data-screen="gzh"]').clientWidth];`,
    dx,
  );
  const target = Math.min(Math.max(start + dx, EDITOR_MIN), Math.max(EDITOR_MIN, Math.min(EDITOR_MAX, root - PREVIEW_MIN_WITH_SPLITTER)));
  await waitFor(`an editor ${target} px wide`, async () => (await editorWidth()) === target);
}

/** Drags the splitter as far right as it goes: the preview at its narrowest. */
const widestEditor = () => dragSplitterBy(2000);

async function setLanguage(lang) {
  const current = await run("return document.querySelector('button[aria-label=\"Switch to English\"]') ? 'zh' : 'en'");
  if (current !== lang) {
    await app.driver.findElement(By.css('button[aria-label="Switch to English"], button[aria-label="切换到中文"]')).click();
    await waitFor(`the ${lang} texts`, async () => (await run("return document.querySelector('button[data-tab=\"markdown\"]').textContent")) === (lang === 'zh' ? '文本内容' : 'Content'));
  }
}

test('the theme gallery keeps its 246 px at both sizes; the tab body scrolls instead', async () => {
  await clickTab('theme');
  await waitFor('the themes', () => run("return document.querySelectorAll('button[data-theme-id]').length === 22"));
  for (const [w, h] of SIZES) {
    await setWindowSize(app, w, h);
    const m = await run(`
      const gallery = document.querySelector('[aria-label="主题画廊，使用左右方向键切换"]');
      const selected = gallery.querySelector('button[aria-pressed="true"]').getBoundingClientRect();
      const caption = gallery.querySelector('[data-testid="theme-caption"]').getBoundingClientRect();
      const select = gallery.querySelector('select').getBoundingClientRect();
      const body = document.querySelector('[data-testid="article-tab-body"]');
      return { height: gallery.getBoundingClientRect().height, thumbBottom: selected.bottom, captionTop: caption.top,
               captionBottom: caption.bottom, selectTop: select.top, scrolls: body.scrollHeight > body.clientHeight };`);
    assert.equal(m.height, 246, `gallery height at ${w}x${h}`);
    assert.ok(m.thumbBottom <= m.captionTop, `the caption lies over the thumbnails at ${w}x${h}: ${JSON.stringify(m)}`);
    assert.ok(m.captionBottom <= m.selectTop, `the select cuts the caption at ${w}x${h}: ${JSON.stringify(m)}`);
    assert.equal(m.scrolls, true, `the tab body does not scroll at ${w}x${h}`);
  }
});

test('every tab opens at its top', async () => {
  await setWindowSize(app, 900, 600);
  const scrollTop = () => run("return document.querySelector('[data-testid=\"article-tab-body\"]').scrollTop");
  await clickTab('theme');
  await run("const b = document.querySelector('[data-testid=\"article-tab-body\"]'); b.scrollTop = b.scrollHeight;");
  assert.ok((await scrollTop()) > 0, 'the theme tab did not scroll');
  for (const tab of ['keyword', 'theme', 'options']) {
    await clickTab(tab);
    assert.equal(await scrollTop(), 0, `the ${tab} tab opened scrolled`);
  }
});

test('nothing wraps, overlaps or is cut without a tooltip, at 900x600 and with the narrowest preview, in both languages', async () => {
  const cases = [
    ['900x600', 900, 600, false],
    ['900x600, narrowest preview', 900, 600, true],
    ['1440x1000, narrowest preview', 1440, 1000, true],
  ];
  for (const lang of ['zh', 'en']) {
    await setLanguage(lang);
    for (const [name, w, h, narrow] of cases) {
      // A fresh size starts from the split of the first layout again only through a reload;
      // dragging back to the left edge gives the narrowest editor.
      await setWindowSize(app, w, h);
      if (narrow) await widestEditor();
      const heights = new Set();
      for (const tab of ['markdown', 'theme', 'keyword', 'author', 'options']) {
        await clickTab(tab);
        await sleep(150);
        heights.add(await tabBarHeight());
        assert.deepEqual(await settledLayoutFaults(), [], `${lang}, ${name}, tab ${tab}`);
      }
      assert.equal(heights.size, 1, `${lang}, ${name}: the tab bar changes height between tabs (${[...heights]})`);
      // A long status message fits the same header.
      const before = await headerHeight();
      await app.driver.findElement(By.css(HEADER + ' button:first-child')).click();
      await waitFor('the copy message', async () => /已复制|Copied/.test((await toastText(app)) ?? ''));
      assert.deepEqual(await settledLayoutFaults(), [], `${lang}, ${name}, with the copy message`);
      assert.equal(await headerHeight(), before, `${lang}, ${name}: the message changes the header's height`);
      await clickTab('markdown');
      await dragSplitterBy(-2000);
    }
  }
  await setLanguage('zh');
});

test('the header buttons show their whole labels inside the preview, down to its narrowest width', async () => {
  // Each header button whose label is cut, and each that lies outside the preview column.
  const headerFaults = () =>
    run(`
      const header = document.querySelector('${HEADER}');
      const pane = header.parentElement.getBoundingClientRect();
      const faults = [];
      for (const button of header.querySelectorAll('button')) {
        const r = button.getBoundingClientRect();
        const name = '"' + button.textContent.trim() + '"';
        if (button.scrollWidth > button.clientWidth) faults.push(name + ' is cut: ' + button.scrollWidth + ' > ' + button.clientWidth);
        if (r.left < pane.left || r.right > pane.right || r.top < pane.top || r.bottom > pane.bottom)
          faults.push(name + ' lies outside the preview: ' + JSON.stringify([r.left, r.right, pane.left, pane.right]));
      }
      return faults;`);
  // The splitter dragged to the left edge (the narrowest editor) or to the right one.
  const cases = [
    ['900x600, narrowest editor', 900, 600, -2000],
    ['900x600, narrowest preview', 900, 600, 2000],
    ['1440x1000, narrowest preview', 1440, 1000, 2000],
  ];
  for (const lang of ['en', 'zh']) {
    await setLanguage(lang);
    for (const [name, w, h, dx] of cases) {
      await setWindowSize(app, w, h);
      await dragSplitterBy(dx);
      assert.deepEqual(await settled(headerFaults), [], `${lang}, ${name}`);
    }
  }
  await dragSplitterBy(-2000);
  await setLanguage('zh');
});

test('a collapsed preview gives the editor its width; expanding restores the split', async () => {
  await setLanguage('zh');
  await setWindowSize(app, 1440, 1000);
  const widths = () =>
    run(`
      const root = document.querySelector('[data-screen="gzh"]').getBoundingClientRect();
      const editor = document.querySelector('[data-testid="article-editor-column"]').getBoundingClientRect();
      const expand = document.querySelector('button[title="展开预览"]');
      return { root: root.width, rootRight: root.right, editor: editor.width, editorRight: editor.right,
               expandLeft: expand ? expand.getBoundingClientRect().left : null };`);
  const open = await widths();
  await app.driver.findElement(By.css('button[title="折叠预览"]')).click();
  await waitFor('the collapsed preview', () => run("return !!document.querySelector('button[title=\"展开预览\"]')"));
  await waitFor('the editor to widen', async () => { const w = await widths(); return w.root - w.editor === 28; }).catch(() => {});
  const collapsed = await widths();
  assert.equal(collapsed.root - collapsed.editor, 28, `width left over beside the editor: ${JSON.stringify(collapsed)}`);
  assert.equal(collapsed.editorRight, collapsed.expandLeft);
  await app.driver.findElement(By.css('button[title="展开预览"]')).click();
  await waitFor('the preview', () => run("return !!document.querySelector('button[title=\"折叠预览\"]')"));
  // The split comes back over a few frames; wait for it before comparing.
  await waitFor('the editor to settle', async () => (await widths()).editor === open.editor).catch(() => {});
  assert.equal((await widths()).editor, open.editor);
});
