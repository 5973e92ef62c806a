// How a reply that did not end well is left on the screen: one stopped inside its think block
// offers nothing to copy and leaves the system clipboard alone; one whose stream broke off keeps
// what had arrived, with the error below it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By, mockServer, sse, useApp, waitFor } from './harness.mjs';
import { chatConfig, openWithStorage, typeAndSend, waitForIdle } from './inspiration_mocks.mjs';

let openai;
// What the next request gets: set by each test.
let reply = async (_req, _record, res) => res.end();
const app = useApp({
  async setup(_profile, handle) {
    openai = await mockServer((req, record, res) => reply(req, record, res));
    handle.defer(() => openai.close());
  },
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);
const clipboardText = () => execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'UTF8_STRING'], { encoding: 'utf8', timeout: 5000 });

test('a reply stopped inside its think block has nothing to copy, and the clipboard keeps what it held', async () => {
  await openWithStorage(app.driver, { 'quorvel-config': chatConfig(openai.origin) });
  const held = await app.invoke('clipboard:write_html', { html: '<b>原有内容</b>', text: '剪贴板里原有的内容' });
  assert.equal(held.ok, true, JSON.stringify(held));
  assert.equal(clipboardText(), '剪贴板里原有的内容');

  let stopped;
  const thinking = new Promise((r) => (stopped = r));
  reply = async (_req, _record, res) => {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.write(sse({ content: '<think>先想一想' }));
    await thinking;
    res.end();
  };
  await typeAndSend(app.driver, '想一想再答');
  await waitFor('the open think box', () => js("return !!document.querySelector('.chat-thinking-body .blink')"));
  await app.driver.findElement(By.css('.inspiration-stop-button')).click();
  stopped();
  await waitForIdle(app.driver);
  const button = await app.driver.findElement(By.css('.chat-copy-button'));
  await button.click();
  assert.deepEqual(
    await js(`const b = document.querySelector('.chat-copy-button');
      return { text: b.textContent, title: b.title, disabled: b.disabled }`),
    { text: '□复制', title: '没有可复制的内容', disabled: true },
  );
  assert.equal(clipboardText(), '剪贴板里原有的内容');
});

test('a stream that breaks off keeps the text that had arrived, with the error below it', async () => {
  await openWithStorage(app.driver, { 'quorvel-config': chatConfig(openai.origin) });
  reply = async (_req, _record, res) => {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    // The connection ends in the middle of the chunked body, once the first piece is out.
    res.write(sse({ content: '已经写好的前半段' }), () => res.socket.destroy());
  };
  await typeAndSend(app.driver, '写一段长文');
  await waitForIdle(app.driver);
  const paragraphs = await js("return [...document.querySelectorAll('.chat-message-assistant .chat-markdown p')].map((p) => p.textContent)");
  assert.deepEqual(paragraphs, ['已经写好的前半段', '错误：error decoding response body']);
});
