// Local storage filled by other data (a long article draft, then other keys up to the quota): a
// short conversation's refused save says that the storage is full, not that the conversation is
// too large; settings and language changes the storage refuses are told in the page's language,
// over the page and in the settings dialog. Once room is made, the next change is kept, the
// earlier refused ones with it, and a restart shows them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, fillLocalStorage, mockServer, removeFillers, setFieldValue, useApp, waitFor } from './harness.mjs';
import { chatConfig, openWithStorage, storedSessions, typeAndSend, waitForIdle, writeSse } from './inspiration_mocks.mjs';

let openai;
const app = useApp({
  async setup(_profile, handle) {
    // Every reply names the length of the prompt it answers.
    openai = await mockServer((_req, record, res) => writeSse(res, 'got ' + String(record.json?.messages.at(-1).content.length)));
    handle.defer(() => openai.close());
  },
});

const TEXTS = {
  zh: {
    historyFull: '本程序的存储空间已满：这段对话没有保存到历史记录。请删除不用的草稿或卡片后再试。',
    tooLarge: '这段对话太大，无法保存到历史记录',
    changeNotKept: '本程序的存储空间已满：这项更改没有保存，重启后会丢失。请删除不用的草稿或卡片后再试。',
    newChat: '新对话',
    history: '历史',
    settings: '设置',
    toLight: '切换浅色',
    toDark: '切换深色',
    otherLanguage: 'Switch to English',
  },
  en: {
    historyFull: "The program's storage is full: this conversation was not kept in the history. Remove drafts or cards you no longer need and try again.",
    tooLarge: 'This conversation is too large to keep in the history',
    changeNotKept: "The program's storage is full: this change was not kept and will be lost on restart. Remove drafts or cards you no longer need and try again.",
    newChat: 'New chat',
    history: 'History',
    settings: 'Settings',
    toLight: 'Light mode',
    toDark: 'Dark mode',
    otherLanguage: '切换到中文',
  },
};
const OTHER = { zh: 'en', en: 'zh' };

const DRAFT_KEY = 'quorvel-markdown-draft';
const js = (script, ...args) => app.driver.executeScript(script, ...args);
const waitForPage = (what, script) => waitFor(what, () => js(script));
const click = (css) => app.driver.findElement(By.css(css)).click();
const text = (css) => js('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', css);
const lastReply = () => js("return [...document.querySelectorAll('.chat-message-assistant .chat-markdown')].at(-1)?.textContent");
const stored = (key) => js('const v = localStorage.getItem(arguments[0]); return v === null ? null : JSON.parse(v).state;', key);
const historyNotice = () => text('.inspiration-history-notice span');
const pageNotice = () => text('[data-testid="storage-notice"] span');

/**
 * Fills the storage as ordinary use would begin to (a long draft), then with other keys to the
 * last byte, so that any change making a stored text longer is refused. Gives the step that
 * makes room again.
 */
async function fillStorage() {
  await js(`localStorage.setItem(arguments[0], '# 长文\\n\\n' + '这是一篇很长的文章草稿。'.repeat(150000));`, DRAFT_KEY);
  const fillers = await fillLocalStorage(app.driver);
  assert.ok(fillers > 1);
  // The fillers leave less room than one more of them takes; a one-letter key takes the rest.
  await js(`for (let n = 32; n >= 0; n--) try { localStorage.setItem('f', 'x'.repeat(n)); break; } catch { /* too long */ }`);
  return () => js("localStorage.removeItem(arguments[0]); localStorage.removeItem('f');", DRAFT_KEY).then(() => removeFillers(app.driver, fillers));
}

async function newChat(lang) {
  await click(`button[title="${TEXTS[lang].newChat}"]`);
  await waitForPage('the home view', "return !!document.querySelector('.inspiration-home')");
}

for (const lang of ['zh', 'en']) {
  test(`a short conversation refused by a full storage says the storage is full (${lang}), and is kept once room is made`, async () => {
    const t = TEXTS[lang];
    await openWithStorage(app.driver, { 'quorvel-config': chatConfig(openai.origin), 'my-app-lang': { lang } });
    await typeAndSend(app.driver, 'first');
    await waitForIdle(app.driver);
    const one = await storedSessions(app.driver);
    assert.equal(one.length, 1);
    await newChat(lang);

    const freeSpace = await fillStorage();
    await typeAndSend(app.driver, 'short question');
    await waitForIdle(app.driver);
    await waitFor('the reply', async () => (await lastReply()) === 'got 14');
    await waitFor('a history notice', historyNotice);
    assert.equal(await historyNotice(), t.historyFull);
    assert.deepEqual(await storedSessions(app.driver), one);

    // With room made, the conversation's next save keeps all of it, and the notice goes.
    await freeSpace();
    await typeAndSend(app.driver, 'still there?');
    await waitForIdle(app.driver);
    await waitFor('the second reply', async () => (await lastReply()) === 'got 12');
    await waitFor('the notice to go', async () => (await historyNotice()) === null);
    const two = await storedSessions(app.driver);
    assert.deepEqual(two.map((s) => s.messages.length), [4, 2]);
    assert.deepEqual(two.slice(1), one);

    await app.restart();
    await click(`button[title="${t.history}"]`);
    const rows = await js("return [...document.querySelectorAll('.inspiration-history-row-title')].map((r) => r.textContent)");
    assert.deepEqual(rows, ['short question...', 'first...']);
  });
}

test('a conversation larger than the whole storage is still told as too large', async () => {
  await openWithStorage(app.driver, { 'quorvel-config': chatConfig(openai.origin) });
  // 5.3 million characters: more than the 5 MiB the storage holds with nothing else in it.
  await js(
    `const area = document.querySelector('.inspiration-page textarea');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, 'word '.repeat(1060000));
     area.dispatchEvent(new Event('input', { bubbles: true }));`,
  );
  await click('.inspiration-send-button');
  await waitForIdle(app.driver);
  await waitFor('the reply', async () => (await lastReply()) === 'got 5299999');
  await waitFor('a history notice', historyNotice);
  assert.equal(await historyNotice(), TEXTS.zh.tooLarge);
  assert.deepEqual(await storedSessions(app.driver), []);
});

// The web view counts a replaced value in place of the old one: a change that makes the stored
// text no longer (the language, "zh" for "en") is kept even in a storage full to the byte, and
// one that makes it longer is refused. The model names here are longer than the stored one.
const MODEL_B = 'a-model-with-a-longer-name-b';
const MODEL_C = 'a-model-with-a-longer-name-c';

for (const lang of ['zh', 'en']) {
  test(`settings changes a full storage refuses are told (${lang}); with room made the next change keeps them`, async () => {
    const t = TEXTS[lang];
    const o = TEXTS[OTHER[lang]];
    const config = chatConfig(openai.origin);
    config.providerConfigs.custom.models = ['mock-model', MODEL_B, MODEL_C];
    await openWithStorage(app.driver, { 'quorvel-config': config, 'my-app-lang': { lang } });
    assert.equal(await pageNotice(), null);
    const freeSpace = await fillStorage();

    // The theme from the title bar: shown at once, not stored, and said so over the page.
    await click(`button[title="${t.toLight}"]`);
    await waitForPage('the light theme', "return document.documentElement.getAttribute('data-theme') === 'light'");
    assert.equal(await pageNotice(), t.changeNotKept);
    assert.equal((await stored('quorvel-config')).theme, 'dark');

    // A model chosen in the settings dialog: the dialog says it was not kept.
    await openSettings(t);
    await chooseModel(MODEL_B);
    assert.equal(await text('[data-testid="settings-not-kept"]'), t.changeNotKept);
    assert.equal((await stored('quorvel-config')).llmConfig.model, 'mock-model');
    await closeSettings();

    // The language is kept, and the notice speaks it.
    await click(`button[title="${t.otherLanguage}"]`);
    await waitFor('the notice in the other language', async () => (await pageNotice()) === o.changeNotKept);
    assert.equal((await stored('my-app-lang')).lang, OTHER[lang]);

    // Closed, the notice stays closed until the next refusal.
    await click('[data-testid="storage-notice"] button');
    await waitForPage('the notice to close', "return !document.querySelector('[data-testid=\"storage-notice\"]')");
    await openSettings(o);
    assert.equal(await text('[data-testid="settings-not-kept"]'), o.changeNotKept);
    await chooseModel(MODEL_C);
    await closeSettings();
    assert.equal(await pageNotice(), o.changeNotKept);

    // Room made: the next change is kept, and the refused ones with it; the notice goes.
    await freeSpace();
    await click(`button[title="${o.otherLanguage}"]`);
    await waitFor('the language back', async () => (await pageNotice()) === t.changeNotKept);
    await openSettings(t);
    await chooseModel(MODEL_B);
    await waitForPage('the dialog message to go', "return !document.querySelector('[data-testid=\"settings-not-kept\"]')");
    await closeSettings();
    assert.equal(await pageNotice(), null);
    const kept = await stored('quorvel-config');
    assert.deepEqual([kept.theme, kept.llmConfig.model, kept.providerConfigs.custom.model], ['light', MODEL_B, MODEL_B]);

    await app.restart();
    await waitForPage('the light theme after the restart', "return document.documentElement.getAttribute('data-theme') === 'light'");
    assert.equal(await pageNotice(), null);
    await openSettings(t);
    assert.equal(await js("return document.querySelector('[data-testid=\"model-select\"]').value"), MODEL_B);
    assert.equal(await text('[data-testid="settings-not-kept"]'), null);
    await closeSettings();
  });
}

async function openSettings(t) {
  await click(`button[title="${t.settings}"]`);
  await waitForPage('the settings dialog', "return !!document.querySelector('[data-testid=\"settings-dialog\"]')");
}

async function closeSettings() {
  await click('[data-testid="settings-save"]');
  await waitForPage('the dialog to close', "return !document.querySelector('[data-testid=\"settings-dialog\"]')");
}

async function chooseModel(model) {
  await setFieldValue(app.driver, '[data-testid="model-select"]', model);
  await waitFor(`${model} chosen`, async () => (await js("return document.querySelector('[data-testid=\"model-select\"]').value")) === model);
}
