// Texts that stall the Markdown parser, in the real program: a pasted message or a model reply
// of that kind is shown as its text, whole, and holds back no other text: the ordinary reply
// after it is drawn as Markdown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mockServer, useApp, waitFor, By } from './harness.mjs';
import { clipboard, mockModelConfig, openChatWith, ordinaryReply, pasteText, replyDrawn, stallingMarkdown } from './chat_large_helpers.mjs';
import { writeSse } from './inspiration_mocks.mjs';
import { pressKeys } from './nativeDialogs.mjs';

let model;
// What the next model request gets: set by each test.
let answer = (_record, res) => writeSse(res, 'ok');

const app = useApp({
  async setup(_profile, handle) {
    model = await mockServer((_req, record, res) => answer(record, res));
    handle.defer(() => model.close());
  },
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);

/** Selects the whole of the element `css` and copies it with the keys; gives what the clipboard then holds. */
async function copyWithKeys(css) {
  await app.driver.executeAsyncScript("navigator.clipboard.writeText('before the copy').finally(arguments[arguments.length - 1])");
  await waitFor('the clipboard to be set', () => clipboard() === 'before the copy');
  await js(
    `const range = document.createRange();
     range.selectNodeContents(document.querySelector(arguments[0]));
     getSelection().removeAllRanges();
     getSelection().addRange(range);`,
    css,
  );
  pressKeys(app.pids(), 'ctrl+c');
  return waitFor('the copy', () => {
    const now = clipboard();
    return now !== 'before the copy' && now;
  });
}

// Whether the last element `css` shows `text` as its text, not as Markdown.
const shownAsText = (css, text) =>
  js(
    `const all = document.querySelectorAll(arguments[0]);
     const box = all[all.length - 1]?.querySelector('.chat-long-text');
     return !!box && box.textContent === arguments[1];`,
    css,
    text,
  );

for (const [name, text] of [
  ['of brackets', stallingMarkdown.brackets],
  ['of emphasis marks', stallingMarkdown.emphasis],
]) {
  test(`a pasted message ${name} that stalls the parser is shown as its text, and its ordinary reply as Markdown`, async () => {
    answer = (_record, res) => writeSse(res, ordinaryReply(1), { size: 40 });
    await openChatWith(app.driver, mockModelConfig(model.origin));
    await pasteText(app.driver, text);
    await app.driver.findElement(By.css('.inspiration-send-button')).click();
    await waitFor('the pasted message shown as its text', () => shownAsText('.chat-user-bubble', text));
    await replyDrawn(app.driver, '第 1 个回答');
    assert.equal(await copyWithKeys('.chat-user-bubble'), text, 'the text copied');
  });
}

test('a model reply that stalls the parser is shown as its text, and the next ordinary reply as Markdown', async () => {
  const stalling = stallingMarkdown.emphasis;
  answer = (_record, res) => writeSse(res, stalling, { size: 1500 });
  await openChatWith(app.driver, mockModelConfig(model.origin));
  await pasteText(app.driver, '写点什么');
  await app.driver.findElement(By.css('.inspiration-send-button')).click();
  await waitFor(
    'the reply shown as its text',
    async () => (await shownAsText('.chat-message-assistant .chat-markdown', stalling)) && js("return !!document.querySelector('.chat-response-actions')"),
  );
  answer = (_record, res) => writeSse(res, ordinaryReply(2), { size: 40 });
  await pasteText(app.driver, '再来一个');
  await app.driver.findElement(By.css('.inspiration-send-button')).click();
  await replyDrawn(app.driver, '第 2 个回答');
  // The stalled reply is still its whole text.
  assert.equal(await js("return document.querySelector('.chat-message-assistant .chat-long-text')?.textContent === arguments[0]", stalling), true);
});
