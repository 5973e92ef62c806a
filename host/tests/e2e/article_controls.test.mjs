// Pixels of the article screen that only a screenshot shows: WebKitGTK paints native controls
// itself, so a select's computed colours say nothing about what the user can read; and the
// rail's icons are emoji, blank boxes without a colour emoji font.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { afterFrames, useApp, By } from './harness.mjs';
import { openArticleScreen, screenshotPixels, textContrast, waitFor } from './article_helpers.mjs';

const app = useApp({ ready: openArticleScreen });

const run = (script, ...args) => app.driver.executeScript(script, ...args);

// The text area of a select: inside its border and padding, left of its arrow.
const textRect = (selector) =>
  run(
    `const el = document.querySelector(arguments[0]);
     el.scrollIntoView({ block: 'center' });
     const r = el.getBoundingClientRect();
     return { x: r.left + 4, y: r.top + 4, width: Math.min(r.width * 0.6, r.width - 36), height: r.height - 8 };`,
    selector,
  );

async function setTheme(theme) {
  if ((await run("return document.documentElement.getAttribute('data-theme')")) === theme) return;
  await app.driver.findElement(By.css(theme === 'light' ? 'button[title="切换浅色"]' : 'button[title="切换深色"]')).click();
  await waitFor(`the ${theme} theme`, async () => (await run("return document.documentElement.getAttribute('data-theme')")) === theme);
  // The select faces are repainted on the next frame.
  await afterFrames(app.driver);
}

test('selects read clearly in both colour themes (contrast of their text pixels)', async () => {
  const selects = [
    ['markdown', 'select[aria-label="格式"]'],
    ['theme', 'select[aria-label="快速跳转主题"]'],
    ['theme', 'select[aria-label="一级标题"]'],
  ];
  for (const theme of ['dark', 'light']) {
    await setTheme(theme);
    for (const [tab, selector] of selects) {
      await app.driver.findElement(By.css(`button[data-tab="${tab}"]`)).click();
      await waitFor(selector, () => run('return !!document.querySelector(arguments[0])', selector));
      const pixels = await screenshotPixels(app, await textRect(selector));
      const { background, contrast } = textContrast(pixels);
      // 4.5:1 is the usual floor for small text; light-on-light selects measured about 1.2.
      assert.ok(contrast >= 4.5, `${selector} in the ${theme} theme: text contrast ${contrast.toFixed(2)} on rgb(${background})`);
    }
  }
  await setTheme('dark');
});

test('the rail and title-bar icons draw as colour emoji, not as blank boxes', async () => {
  const rects = await run(`
    const icon = (el) => { const r = el.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }; };
    const rail = [...document.querySelectorAll('nav button span:first-child')];
    const sun = [...document.querySelectorAll('[data-testid="title-bar"] button')].find((b) => b.textContent === '☀️');
    return { bulb: icon(rail[0]), sun: icon(sun) };`);
  for (const [name, rect] of Object.entries(rects)) {
    const pixels = await screenshotPixels(app, rect);
    // An emoji is coloured; a missing glyph's box is drawn in the (grey-blue) text colour.
    const coloured = pixels.filter(([r, g, b]) => Math.max(r, g, b) - Math.min(r, g, b) > 100).length;
    assert.ok(coloured >= 20, `the ${name} icon has ${coloured} strongly coloured pixels`);
  }
});
