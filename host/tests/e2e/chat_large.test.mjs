// Chat bubbles in the real program with what users paste and what models write: a megabyte paste
// is shown and copied as it was sent and gets its reply; a picture at a network address, in a
// reply or in the user's own message, is fetched only once the user clicks its placeholder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import path from 'node:path';
import { afterFrames, mockServer, useApp, waitFor, By } from './harness.mjs';
import { clipboard, denseMarkdown, mockModelConfig, openChatWith, pasteText, plainWords, replyShown } from './chat_large_helpers.mjs';
import { writeSse } from './inspiration_mocks.mjs';
import { pressKeys } from './nativeDialogs.mjs';

let model;
let pictures;
// What the next model request gets: set by each test.
let answer = (_record, res) => writeSse(res, 'ok');

// A 1×1 PNG.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII=', 'base64');

/** An HTTPS server on 127.0.0.1 with a certificate of its own, counting connections and requests. */
async function pictureServer(dir) {
  const key = path.join(dir, 'picture-key.pem');
  const cert = path.join(dir, 'picture-cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const seen = { connections: 0, paths: [] };
  const server = createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
    seen.paths.push(req.url);
    res.writeHead(200, { 'content-type': 'image/png', 'cache-control': 'no-store' });
    res.end(PIXEL);
  });
  server.on('connection', () => seen.connections++);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    seen,
    host: `127.0.0.1:${server.address().port}`,
    close: () => {
      server.closeAllConnections();
      return new Promise((r) => server.close(r));
    },
  };
}

const app = useApp({
  acceptInsecureCerts: true,
  async setup(profile, handle) {
    model = await mockServer((_req, record, res) => answer(record, res));
    handle.defer(() => model.close());
    pictures = await pictureServer(profile.root);
    handle.defer(() => pictures.close());
  },
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);

const MB = 1_000_000;

/** Fails with where two long texts part, not with the texts themselves. */
function sameText(actual, expected, what) {
  if (actual === expected) return;
  let i = 0;
  while (i < actual.length && actual[i] === expected[i]) i++;
  assert.fail(`${what} differs at ${i} of ${expected.length} (got ${actual.length}): ${JSON.stringify(actual.slice(i, i + 40))} for ${JSON.stringify(expected.slice(i, i + 40))}`);
}

for (const [name, make] of [
  ['plain words', () => plainWords(MB)],
  ['dense Markdown', () => denseMarkdown(MB)],
]) {
  test(`a 1 MB paste of ${name} is shown and copied as sent, and its reply comes`, async () => {
    const text = make();
    answer = (_record, res) => writeSse(res, '收到。');
    await openChatWith(app.driver, mockModelConfig(model.origin));
    await pasteText(app.driver, text);
    await app.driver.findElement(By.css('.inspiration-send-button')).click();
    await replyShown(app.driver, '收到。');
    sameText(model.requests.at(-1).json.messages.at(-1).content, text, 'the message sent');

    sameText(await js("return document.querySelector('.chat-user-bubble').textContent"), text, 'the text shown');

    // The whole bubble selected and copied with the keys, over what the clipboard held.
    await app.driver.executeAsyncScript("navigator.clipboard.writeText('before the copy').finally(arguments[arguments.length - 1])");
    await waitFor('the clipboard to be set', () => clipboard() === 'before the copy');
    await js(`const range = document.createRange();
      range.selectNodeContents(document.querySelector('.chat-user-bubble'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);`);
    pressKeys(app.pids(), 'ctrl+c');
    const copied = await waitFor('the copy', () => {
      const now = clipboard();
      return now !== 'before the copy' && now;
    });
    sameText(copied, text, 'the text copied');
  });
}

test('a picture at a network address, in a reply or the message itself, loads only once clicked', async () => {
  const at = (name) => `https://${pictures.host}/${name}.png?text=secret`;
  const message = `看看这张图 ![我的](${at('mine')})`;
  const reply = [
    `直接的图片：![像素](${at('inline')})`,
    `引用的图片：![引用][pic]`,
    `| 表格 | 图片 |\n|---|---|\n| 一 | ![表内](${at('table')}) |`,
    `内嵌的图片：![内嵌](data:image/png;base64,${PIXEL.toString('base64')})`,
    `[pic]: ${at('reference')}`,
  ].join('\n\n');
  answer = (_record, res) => writeSse(res, reply);
  await openChatWith(app.driver, mockModelConfig(model.origin));
  const before = pictures.seen.connections;
  await pasteText(app.driver, message);
  await app.driver.findElement(By.css('.inspiration-send-button')).click();
  await waitFor('the reply', () => js("return !!document.querySelector('.chat-response-actions')"));
  await afterFrames(app.driver, 4);

  const placeholders = () =>
    js(`return [...document.querySelectorAll('.chat-message .chat-remote-picture')].map((b) => b.textContent)`);
  const early = pictures.seen.connections - before;
  assert.equal(early, 0, `${early} connections to the pictures' host before any click, for ${JSON.stringify(pictures.seen.paths)}`);
  const label = `网络图片（${pictures.host}），点击加载`;
  assert.deepEqual(await placeholders(), [label, label, label, label]);
  // The picture kept in the reply itself stays as it was drawn before.
  assert.equal(await js("return document.querySelectorAll('.chat-message img').length"), 1);

  await app.driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
  await waitFor('the English placeholder', async () => (await placeholders())[0] === `Picture from ${pictures.host}: click to load`);
  await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click();

  // A click loads that picture, and only it.
  await app.driver.findElement(By.css('.chat-message-assistant table .chat-remote-picture')).click();
  const loaded = await waitFor('the clicked picture', () =>
    js(`const img = document.querySelector('.chat-message-assistant table img');
        return img && img.complete && img.naturalWidth > 0 && img.getAttribute('src');`),
  );
  assert.equal(loaded, at('table'));
  assert.deepEqual(pictures.seen.paths, ['/table.png?text=secret']);
  assert.equal((await placeholders()).length, 3);
});
