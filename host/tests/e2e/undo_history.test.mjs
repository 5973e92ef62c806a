// The article editor's undo history lasts the session, with real key presses (xdotool on the
// test's display): what was typed is taken back by one Ctrl+Z after the preview was collapsed
// and opened again, the interface language switched, a theme picked in the gallery, another
// screen visited, and after the preview frame's first load; Ctrl+Shift+Z and Ctrl+Y redo; an
// input method's composition is never split; a toolbar edit goes back in one step with its
// selection; and the same holds on a 1 MB article.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { withApp, By } from './harness.mjs';
import { EDITOR, editorValue, storeLongDraft, focusMainWindow, openArticleScreen, pressKeys, waitFor, waitForFirstPreview } from './article_helpers.mjs';

/** Runs xdotool's commands (keys, typing) in the program's main window. */
function xdotool(app, ...commands) {
  focusMainWindow(app.pids());
  execFileSync('xdotool', commands);
}

/** Types ASCII text with real keys into whatever has the focus. */
const typeKeys = (app, text) => xdotool(app, 'type', '--delay', '20', text);

const selection = (app) => app.driver.executeScript('const a = document.querySelector(arguments[0]); return [a.selectionStart, a.selectionEnd];', EDITOR);

const clickCss = (app, css) => app.driver.findElement(By.css(css)).click();
const exists = (app, css) => app.driver.executeScript('return !!document.querySelector(arguments[0])', css);

/** Clicks into the editor and puts the caret at the end of its text. */
async function caretAtEnd(app) {
  await clickCss(app, EDITOR);
  await app.driver.executeScript('const a = document.querySelector(arguments[0]); a.setSelectionRange(a.value.length, a.value.length);', EDITOR);
}

/** Types `word` at the end of the editor and waits for it there; the text before it comes back. */
async function typeAtEnd(app, word) {
  await caretAtEnd(app);
  const before = await editorValue(app);
  typeKeys(app, word);
  await waitFor(`"${word}" typed`, async () => (await editorValue(app)) === before + word);
  return before;
}

/** Presses `key` in the editor and gives the editor's text once it is no longer `from`. */
async function pressInEditor(app, key, from) {
  await clickCss(app, EDITOR);
  pressKeys(app.pids(), key);
  return waitFor(`the editor to change after ${key}`, async () => {
    const now = await editorValue(app);
    return now !== from && now;
  });
}

async function pickOtherTheme(app) {
  await clickCss(app, 'button[data-tab="theme"]');
  await waitFor('the gallery', () => exists(app, 'button[data-theme-id][aria-pressed="false"]'));
  // The ring turns its thumbnails in 3D, so the click goes to the button itself.
  await app.driver.executeScript("document.querySelector('button[data-theme-id][aria-pressed=\"false\"]').click()");
  await waitFor('the picked theme', () => app.driver.executeScript("return document.querySelectorAll('button[data-theme-id][aria-pressed=\"true\"]').length === 1"));
  await clickCss(app, 'button[data-tab="markdown"]');
  await waitFor('the editor again', () => exists(app, EDITOR));
}

// What comes between the typing and the Ctrl+Z. Each one used to wipe the web view's own
// editing history, which the editor relied on.
const DISTURBANCES = [
  {
    name: 'the preview collapsed and opened again',
    run: async (app) => {
      await clickCss(app, 'button[title="折叠预览"]');
      await clickCss(app, 'button[title="展开预览"]');
      await waitForFirstShownAgain(app);
    },
  },
  { name: 'a theme picked in the gallery (the Markdown tab left and opened again)', run: pickOtherTheme },
  {
    name: 'another screen and back',
    run: async (app) => {
      await app.driver.findElement(By.xpath("//nav//button[contains(., '灵感')]")).click();
      await waitFor('the inspiration screen', () => exists(app, '[data-screen="inspiration"]'));
      await openArticleScreen(app);
    },
  },
  {
    name: 'the interface language switched',
    run: async (app) => {
      await clickCss(app, 'button[title="Switch to English"]');
      await waitFor('the English screen', () => exists(app, 'button[title="Collapse preview"]'));
      await waitForFirstShownAgain(app);
    },
    after: async (app) => {
      await clickCss(app, 'button[title="切换到中文"]');
      await waitFor('the Chinese screen', () => exists(app, 'button[title="折叠预览"]'));
    },
  },
];

/** Waits for the preview frame to show a page after the newest disturbance. */
async function waitForFirstShownAgain(app) {
  await waitFor('the preview shown again', () =>
    app.driver.executeScript("return performance.getEntriesByName('article-preview-shown').some((m) => m.startTime > window.__disturbedAt)"));
}

test('typing is taken back by one Ctrl+Z after each thing that used to wipe the undo, and redone by both keys', async (t) => {
  await withApp(async (app) => {
    await openArticleScreen(app);
    await waitForFirstPreview(app);
    for (const [i, d] of DISTURBANCES.entries()) {
      await t.test(d.name, async () => {
        const word = ` word${i}`;
        const before = await typeAtEnd(app, word);
        await app.driver.executeScript('window.__disturbedAt = performance.now()');
        await d.run(app);
        try {
          assert.equal(await pressInEditor(app, 'ctrl+z', before + word), before);
          assert.deepEqual(await selection(app), [before.length, before.length], 'the caret where the typing began');
        } finally {
          await d.after?.(app);
        }
      });
    }

    await t.test('redo with Ctrl+Shift+Z and Ctrl+Y, each after a theme was picked', async () => {
      const word = ' again';
      const before = await typeAtEnd(app, word);
      await pickOtherTheme(app);
      assert.equal(await pressInEditor(app, 'ctrl+z', before + word), before);
      await pickOtherTheme(app);
      assert.equal(await pressInEditor(app, 'ctrl+shift+z', before), before + word);
      assert.equal(await pressInEditor(app, 'ctrl+z', before + word), before);
      await pickOtherTheme(app);
      assert.equal(await pressInEditor(app, 'ctrl+y', before), before + word);
    });

    // GTK's own input method composes a character from its code (Ctrl+Shift+U, the code,
    // space) as any input method does: the code stands in the editor until the commit. The
    // keys before and after the composition follow without waiting; the composition itself
    // waits for the page.
    await t.test('a composition goes in whole, and comes out with the typing around it in one step', async () => {
      await caretAtEnd(app);
      const before = await editorValue(app);
      typeKeys(app, ' ab');
      xdotool(app, 'key', '--clearmodifiers', 'ctrl+shift+u');
      typeKeys(app, '4e2d');
      await waitFor('the code being composed', async () => (await editorValue(app)) === before + ' abu4e2d');
      xdotool(app, 'key', 'space');
      typeKeys(app, 'cd');
      await waitFor('the composed character and the typing after it', async () => (await editorValue(app)) === before + ' ab中cd');
      await pickOtherTheme(app);
      assert.equal(await pressInEditor(app, 'ctrl+z', before + ' ab中cd'), before);
      assert.equal(await pressInEditor(app, 'ctrl+y', before), before + ' ab中cd');
    });
  });
});

test('a toolbar edit goes back in one step with the selection it was made on, after a screen switch', async () => {
  await withApp(async (app) => {
    await openArticleScreen(app);
    await waitForFirstPreview(app);
    await caretAtEnd(app);
    pressKeys(app.pids(), 'ctrl+a');
    typeKeys(app, 'one two');
    await waitFor('the typed text', async () => (await editorValue(app)) === 'one two');
    await app.driver.executeScript('const a = document.querySelector(arguments[0]); a.focus(); a.setSelectionRange(4, 7);', EDITOR);
    await clickCss(app, 'button[title="粗体"]');
    await waitFor('the bold edit', async () => (await editorValue(app)) === 'one **two**');
    await app.driver.findElement(By.xpath("//nav//button[contains(., '灵感')]")).click();
    await openArticleScreen(app);
    assert.equal(await pressInEditor(app, 'ctrl+z', 'one **two**'), 'one two');
    assert.deepEqual(await selection(app), [4, 7]);
    assert.equal(await pressInEditor(app, 'ctrl+y', 'one two'), 'one **two**');
    assert.deepEqual(await selection(app), [6, 9]);
  });
});

test('typing before the preview frame first loads is taken back after the load, and so is typing after it', async () => {
  await withApp(async (app) => {
    // The preview frame is kept from loading its first page until the typing is in: the test
    // holds back the page's setting of the frame's document (the frame's load is what wiped
    // the web view's editing history), and lets it go afterwards.
    await app.driver.executeScript(
      `const set = Element.prototype.setAttribute;
       window.__heldFrame = null;
       window.__holdFrame = true;
       Element.prototype.setAttribute = function (name, value) {
         if (name === 'srcdoc' && window.__holdFrame) { window.__heldFrame = [this, value]; return; }
         return set.call(this, name, value);
       };
       window.__releaseFrame = () => {
         window.__holdFrame = false;
         if (window.__heldFrame) set.call(window.__heldFrame[0], 'srcdoc', window.__heldFrame[1]);
       };`,
    );
    await openArticleScreen(app);
    const word = ' early';
    const before = await typeAtEnd(app, word);
    await waitFor('the held first preview', () => app.driver.executeScript('return window.__heldFrame !== null'));
    assert.equal(await app.driver.executeScript("return performance.getEntriesByName('article-preview-shown').length"), 0);
    await app.driver.executeScript('window.__releaseFrame()');
    await waitForFirstPreview(app);
    assert.equal(await pressInEditor(app, 'ctrl+z', before + word), before);

    const later = ' later';
    await typeAtEnd(app, later);
    assert.equal(await pressInEditor(app, 'ctrl+z', before + later), before);
    assert.equal(await pressInEditor(app, 'ctrl+y', before), before + later);
  });
});

test('on a 1 MB article, typing is taken back by one Ctrl+Z after the Markdown tab was left, and redone', async () => {
  await withApp(async (app) => {
    const length = await storeLongDraft(app, 1024 * 1024);
    await openArticleScreen(app);
    await waitFor('the long article', async () => (await editorValue(app)).length === length);
    await waitForFirstPreview(app);
    const word = 'xyz';
    const before = await typeAtEnd(app, word);
    await app.driver.executeScript('window.__disturbedAt = performance.now()');
    await pickOtherTheme(app);
    assert.ok((await pressInEditor(app, 'ctrl+z', before + word)) === before, 'the long article as it was before the typing');
    // The editor opened again at its top; the undo brings its place, the article's end, in sight.
    await waitFor('the caret at the end in sight', () =>
      app.driver.executeScript('const a = document.querySelector(arguments[0]); return a.scrollTop > 0 && a.scrollTop + a.clientHeight >= a.scrollHeight - 40;', EDITOR));
    assert.ok((await pressInEditor(app, 'ctrl+shift+z', before)) === before + word, 'the typing back');
  });
});
