// The chat history in the real program's local storage (about 5 MB, filled here by other keys
// but for a quarter of a megabyte): a conversation too large for what is left leaves every saved
// one in place, the screen says once that the storage is full (alone, the conversation would
// fit), the chat goes on and the next short conversation is saved; a restart shows the same
// history.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, fillLocalStorage, mockServer, removeFillers, useApp, waitFor } from './harness.mjs';
import { chatConfig, openWithStorage, storedSessions, typeAndSend, waitForIdle, writeSse } from './inspiration_mocks.mjs';

let openai;
const app = useApp({
  async setup(_profile, handle) {
    // Every reply names the length of the prompt it answers.
    openai = await mockServer((_req, record, res) => writeSse(res, '收到 ' + String(record.json?.messages.at(-1).content.length)));
    handle.defer(() => openai.close());
  },
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);
const waitForPage = (what, script) => waitFor(what, () => js(script));
const lastReply = () => js("return [...document.querySelectorAll('.chat-message-assistant .chat-markdown')].at(-1)?.textContent");

async function newChat() {
  await app.driver.findElement(By.css('button[title="新对话"]')).click();
  await waitForPage('the home view', "return !!document.querySelector('.inspiration-home')");
}

/** Puts `count` times `unit` into the composer, made in the page as a paste would bring it, and sends it. */
async function pasteAndSend(unit, count) {
  await js(
    `const area = document.querySelector('.inspiration-page textarea');
     Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, arguments[0].repeat(arguments[1]));
     area.dispatchEvent(new Event('input', { bubbles: true }));`,
    unit,
    count,
  );
  await app.driver.findElement(By.css('.inspiration-send-button')).click();
}

test('a conversation too large for what is left of the storage is not kept, and no saved conversation is lost for it', async () => {
  await openWithStorage(app.driver, { 'quorvel-config': chatConfig(openai.origin) });
  for (const prompt of ['第一段', '第二段', '第三段']) {
    await typeAndSend(app.driver, prompt);
    await waitForIdle(app.driver);
    await newChat();
  }
  const three = await storedSessions(app.driver);
  assert.deepEqual(three.map((s) => s.title), ['第三段', '第二段', '第一段']);
  // Other keys take the storage but for the first filler's 256 K characters.
  const fillers = await fillLocalStorage(app.driver);
  await removeFillers(app.driver, 1);
  assert.ok(fillers > 1);

  // Counts the notices the screen puts up from here on.
  await js(`window.__notices = 0;
    new MutationObserver((changes) => {
      for (const change of changes)
        for (const node of change.addedNodes)
          if (node.nodeType === 1 && (node.matches('.inspiration-history-notice') || node.querySelector('.inspiration-history-notice'))) window.__notices++;
    }).observe(document.body, { childList: true, subtree: true });`);
  // 600,000 characters of words: more than is left, and the prompt goes out trimmed.
  await pasteAndSend('word ', 120_000);
  await waitForIdle(app.driver);
  await waitFor('the reply', async () => (await lastReply()) === '收到 599999');
  assert.equal(
    await js("return document.querySelector('.inspiration-history-notice span')?.textContent"),
    '本程序的存储空间已满：这段对话没有保存到历史记录。请删除不用的草稿或卡片后再试。',
  );
  assert.deepEqual(await storedSessions(app.driver), three);

  // The conversation goes on; its later saves are refused as well, without a second notice.
  await typeAndSend(app.driver, '还在吗');
  await waitForIdle(app.driver);
  await waitFor('the second reply', () => js("return document.querySelectorAll('.chat-message-assistant').length === 2"));
  assert.equal(await js('return window.__notices'), 1);
  assert.deepEqual(await storedSessions(app.driver), three);

  // A short conversation after it is saved beside the three.
  await newChat();
  await typeAndSend(app.driver, '短问题');
  await waitForIdle(app.driver);
  const four = await storedSessions(app.driver);
  assert.deepEqual(four.map((s) => s.title), ['短问题', '第三段', '第二段', '第一段']);
  assert.deepEqual(four.slice(1), three);
  assert.equal(await js('return window.__notices'), 1);
  assert.equal(await js("return document.querySelector('.inspiration-history-notice')"), null);

  // After a restart the history holds the same four.
  await app.restart();
  await app.driver.findElement(By.css('button[title="历史"]')).click();
  const rows = await js("return [...document.querySelectorAll('.inspiration-history-row-title')].map((r) => r.textContent)");
  assert.deepEqual(rows, ['短问题...', '第三段...', '第二段...', '第一段...']);
  await app.driver.findElement(By.css('.inspiration-history-row')).click();
  await waitFor('the reopened short conversation', async () => (await lastReply()) === '收到 3');
});
