// Undo and redo from the keyboard, with real key presses (xdotool on the test's display): in
// the article editor, the author fields and the inspiration screen's input, Ctrl+Z undoes and
// Ctrl+Shift+Z and Ctrl+Y redo; one Ctrl+Z takes back one toolbar edit; a page that handles
// Ctrl+Z itself keeps it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { withApp, By } from './harness.mjs';
import { EDITOR, editorValue, focusMainWindow, openArticleScreen, pressKeys, waitFor, waitForFirstPreview } from './article_helpers.mjs';

/** Types ASCII text with real keys into whatever has the focus. */
function typeKeys(app, text) {
  focusMainWindow(app.pids());
  execFileSync('xdotool', ['type', '--delay', '20', text]);
}

const fieldValue = (app, css) => app.driver.executeScript('return document.querySelector(arguments[0])?.value ?? null', css);

/** Presses `key` and waits for the field to hold `want`. */
async function pressAndSee(app, key, css, want) {
  pressKeys(app.pids(), key);
  await waitFor(`"${want}" after ${key}`, async () => (await fieldValue(app, css)) === want);
}

const toolbar = (app, title) => app.driver.findElement(By.css(`button[title="${title}"]`)).click();

const select = (app, start, end) =>
  app.driver.executeScript('const a = document.querySelector(arguments[0]); a.focus(); a.setSelectionRange(arguments[1], arguments[2]);', EDITOR, start, end);

async function seeEditor(app, want) {
  await waitFor(`the editor to hold ${JSON.stringify(want)}`, async () => (await editorValue(app)) === want);
}

test('the editor undoes typing and each toolbar edit one at a time, and redoes them', async () => {
  await withApp(async (app) => {
    await openArticleScreen(app);
    await app.driver.findElement(By.css(EDITOR)).click();
    const sample = await editorValue(app);
    pressKeys(app.pids(), 'ctrl+a');
    typeKeys(app, 'one two');
    await seeEditor(app, 'one two');
    await pressAndSee(app, 'ctrl+z', EDITOR, sample);
    await pressAndSee(app, 'ctrl+shift+z', EDITOR, 'one two');

    await select(app, 4, 7);
    await toolbar(app, '粗体');
    await seeEditor(app, 'one **two**');
    await toolbar(app, '引用');
    await seeEditor(app, '> one **two**');
    // The format list takes the focus from the editor; its edit lands on the editor's stack all the same.
    await app.driver.executeScript(
      "const s = document.querySelector('select[aria-label=\"格式\"]'); s.focus(); s.value = 'h2'; s.dispatchEvent(new Event('change', { bubbles: true }));");
    await seeEditor(app, '## one **two**');
    await select(app, 14, 14);
    await toolbar(app, '分隔线');
    await seeEditor(app, '## one **two**\n---\n');

    await pressAndSee(app, 'ctrl+z', EDITOR, '## one **two**');
    await pressAndSee(app, 'ctrl+z', EDITOR, '> one **two**');
    await pressAndSee(app, 'ctrl+z', EDITOR, 'one **two**');
    await pressAndSee(app, 'ctrl+z', EDITOR, 'one two');
    await pressAndSee(app, 'ctrl+shift+z', EDITOR, 'one **two**');
    await pressAndSee(app, 'ctrl+y', EDITOR, '> one **two**');

    // What the keys did is the screen's text, not only the field's: it comes back after a
    // switch of tabs remounts the editor.
    await app.driver.findElement(By.xpath("//button[.='作者']")).click();
    await app.driver.findElement(By.xpath("//button[.='文本内容']")).click();
    await seeEditor(app, '> one **two**');
  });
});

test('the author fields and the inspiration input undo and redo; a page that takes Ctrl+Z keeps it', async () => {
  await withApp(async (app) => {
    await openArticleScreen(app);
    // These fields keep the web view's own undo history, which the preview frame's first load
    // clears whole: the keys are typed once the first preview is shown.
    await waitForFirstPreview(app);
    await app.driver.findElement(By.xpath("//button[.='作者']")).click();
    const author = 'input[placeholder="作者名"]';
    const bio = 'input[placeholder="一句话简介"]';
    await app.driver.findElement(By.css(author)).click();
    typeKeys(app, 'Alice');
    await waitFor('the typed author', async () => (await fieldValue(app, author)) === 'Alice');
    await pressAndSee(app, 'ctrl+z', author, '');
    await pressAndSee(app, 'ctrl+shift+z', author, 'Alice');
    await app.driver.findElement(By.css(bio)).click();
    typeKeys(app, 'writer');
    await waitFor('the typed bio', async () => (await fieldValue(app, bio)) === 'writer');
    await pressAndSee(app, 'ctrl+z', bio, '');
    await pressAndSee(app, 'ctrl+y', bio, 'writer');

    await app.driver.findElement(By.xpath("//nav//button[contains(., '灵感')]")).click();
    const input = '[data-screen="inspiration"] textarea';
    await waitFor('the inspiration input', () => app.driver.executeScript('return !!document.querySelector(arguments[0])', input));
    await app.driver.findElement(By.css(input)).click();
    typeKeys(app, 'hello');
    await waitFor('the typed input', async () => (await fieldValue(app, input)) === 'hello');
    await pressAndSee(app, 'ctrl+z', input, '');
    await pressAndSee(app, 'ctrl+y', input, 'hello');

    // A page's own Ctrl+Z (one that prevents the default) is not undone a second time. The
    // letter typed after it arrives behind any undo the key could have caused.
    await app.driver.executeScript(
      "window.__ownUndo = 0; document.querySelector(arguments[0]).addEventListener('keydown', (e) => { if (e.ctrlKey && e.key === 'z') { e.preventDefault(); window.__ownUndo++; } });",
      input);
    pressKeys(app.pids(), 'ctrl+z');
    typeKeys(app, 'x');
    await waitFor('the letter after the key', async () => (await fieldValue(app, input)) !== 'hello');
    assert.equal(await fieldValue(app, input), 'hellox');
    assert.equal(await app.driver.executeScript('return window.__ownUndo'), 1);
  });
});
