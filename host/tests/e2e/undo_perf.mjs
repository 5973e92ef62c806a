// Prints what the article editor's undo history costs on a 1 MB article in the real program
// (not a test: nothing here asserts a figure).
//   scripts/with-services node host/tests/e2e/undo_perf.mjs
// with QUORVEL_AUTOMATION_BINARY set by hand.
// A 1 MB article (UTF-8 bytes) gets 100 edits, each a step of its own (an 8-character insert at
// another place); the figures are what the history then holds (its own count of the text it
// keeps), its work per edit taken in, and the web process's resident memory before and after.
// Then Ctrl+Z is pressed 9 times with real keys, each timed in the page: the history's own work
// (the page's measure), the key handler as a whole (the text put into the editor), and from the
// key to the next frame drawn after it (the web view's layout of the text included); and, for
// comparison, a like change (8 characters taken out) made by setting the text area's value and
// caret from a script, each after a click into the editor as before each undo. Medians.
// UNDO_TYPED=1 (below) times 5 undos of keys typed just before them instead, for a build
// without the editor's own history.
// The page's clock counts whole milliseconds.
import { readFileSync } from 'node:fs';
import { startApp, makeProfile, sleep, waitFor } from './harness.mjs';
import { EDITOR, editorValue, storeLongDraft, openArticleScreen, pressKeys, waitForFirstPreview } from './article_helpers.mjs';

const UNDOS = process.env.UNDO_TYPED === '1' ? 5 : 9;
// With UNDO_TYPED=1 the undos take back keys typed just before them instead of the 100 edits:
// the same figures for a build whose editor relies on the web view's own undo.
const TYPED = process.env.UNDO_TYPED === '1';
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

function rssKb(pid) {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
  } catch {
    return 0;
  }
}

function webProcess(pids) {
  for (const pid of pids) {
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) return pid;
    } catch {
      // gone
    }
  }
  return null;
}

const HISTORY = "const m = performance.getEntriesByName('article-editor-history-step')[0]; return m ? { ms: m.duration, ...m.detail } : null;";

const profile = makeProfile();
let driverOf = null;
// Each undo is timed once the preview of the one before is shown, so that its render does not
// fall into the next one's time.
const previewAfter = (since) =>
  waitFor('the preview after the undo', () =>
    driverOf.executeScript("return performance.getEntriesByName('article-preview-shown').some((m) => m.startTime > arguments[0])", since));

const app = await startApp(profile);
try {
  const { driver } = app;
  driverOf = driver;
  const length = await storeLongDraft(app, 1024 * 1024);
  await openArticleScreen(app);
  await waitFor('the long article', async () => (await editorValue(app)).length === length);
  await waitForFirstPreview(app);
  const web = webProcess(app.pids());
  await sleep(3000);
  const rssBefore = rssKb(web);

  // Each edit is put in as the browser puts in typing, and announced as typing; the caret
  // moves between them, so each is a step of its own.
  const records = [];
  for (let i = 0; i < (TYPED ? 0 : 100); i++) {
    const edit = await driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       try {
         const area = document.querySelector(arguments[0]);
         const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
         const i = arguments[1];
         const at = (i * 9973) % area.value.length;
         const insert = '第' + String(i).padStart(3, '0') + '处修改。';
         area.focus();
         area.setSelectionRange(at, at);
         area.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: insert, bubbles: true, cancelable: true }));
         setValue.call(area, area.value.slice(0, at) + insert + area.value.slice(at));
         area.setSelectionRange(at + insert.length, at + insert.length);
         area.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: insert, bubbles: true }));
         const m = performance.getEntriesByName('article-editor-history-step')[0];
         requestAnimationFrame(() => setTimeout(() => done(m ? m.duration : 'no measure'), 0));
       } catch (e) {
         done(String(e));
       }`,
      EDITOR,
      i,
    );
    if (typeof edit !== 'number') throw new Error('edit ' + i + ': ' + edit);
    records.push(edit);
  }
  const held = TYPED ? null : await driver.executeScript(HISTORY);
  await sleep(3000);
  const rssAfter = rssKb(web);
  if (held) console.log(`1 MB article (${length} characters, ${2 * length} bytes as UTF-16): ${held.steps} steps held, ${held.heldUnits} code units (${2 * held.heldUnits} bytes) of kept text`);
  if (held) console.log(`web process resident memory: ${(rssBefore / 1024).toFixed(0)} MB before the 100 edits, ${(rssAfter / 1024).toFixed(0)} MB after (${((rssAfter - rssBefore) / 1024).toFixed(0)} MB more, garbage not yet collected included)`);
  if (held) console.log(`history work per edit taken in: median ${median(records).toFixed(2)} ms, longest ${Math.max(...records).toFixed(2)} ms`);

  const work = [];
  const handler = [];
  const whole = [];
  for (let i = 0; i < UNDOS; i++) {
    await driver.findElement({ css: EDITOR }).click();
    if (TYPED) {
      // One key typed with a real key press at another place: the edit the undo takes back.
      const typed = await editorValue(app);
      await driver.executeScript('const a = document.querySelector(arguments[0]); a.setSelectionRange(arguments[1], arguments[1]);', EDITOR, (i * 9973) % typed.length);
      const typedAt = await driver.executeScript('return performance.now()');
      pressKeys(app.pids(), 'x');
      await waitFor('the typed key', async () => (await editorValue(app)) !== typed);
      await previewAfter(typedAt);
    }
    const before = await editorValue(app);
    await driver.executeScript(
      `window.__undo = null;
       const t = {};
       window.addEventListener('keydown', () => { t.key = performance.now(); }, { capture: true, once: true });
       window.addEventListener('keydown', () => {
         t.handled = performance.now();
         requestAnimationFrame(() => setTimeout(() => { t.drawn = performance.now(); window.__undo = t; }, 0));
       }, { once: true });`,
    );
    pressKeys(app.pids(), 'ctrl+z');
    const t = await waitFor('the undo drawn', () => driver.executeScript('return window.__undo'));
    if ((await editorValue(app)) === before) throw new Error('the undo changed nothing');
    const step = await driver.executeScript(HISTORY);
    if (step) work.push(step.ms);
    handler.push(t.handled - t.key);
    whole.push(t.drawn - t.key);
    await previewAfter(t.key);
  }
  const fmt = (xs) => (xs.length === 0 ? 'none' : `median ${median(xs).toFixed(0)} ms (${xs.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`one undo (${UNDOS} times): history work ${fmt(work)}; key handler ${fmt(handler)}; key to the next frame drawn ${fmt(whole)}`);
  // The web view's own cost for such a change: the text area's value set to the text with one
  // more edit taken out, timed the same way from the setting to the next frame drawn.
  const layout = [];
  for (let i = 0; i < UNDOS; i++) {
    await driver.findElement({ css: EDITOR }).click();
    layout.push(
      await driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const area = document.querySelector(arguments[0]);
         const at = (arguments[1] * 7919) % (area.value.length - 8);
         const t = performance.now();
         area.value = area.value.slice(0, at) + area.value.slice(at + 8);
         area.setSelectionRange(at, at);
         requestAnimationFrame(() => setTimeout(() => done(performance.now() - t), 0));`,
        EDITOR,
        i,
      ),
    );
  }
  console.log(`the web view alone, the text area's value set with 8 characters fewer: to the next frame drawn ${fmt(layout)}`);
} finally {
  await app.stop();
  profile.remove();
}
