// Chat bubbles in the real program with what users paste and what models write: a megabyte paste
// is shown and copied as it was sent and gets its reply; a picture at a network address, in a
// reply or in the user's own message, is fetched only once the user clicks its placeholder, and
// that click follows no link around the picture.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import path from 'node:path';
import { afterFrames, browserStandIn, localServer, mockServer, useApp, waitFor, By, Key } from './harness.mjs';
import { clipboard, denseMarkdown, mockModelConfig, openChatWith, pasteText, plainWords, replyShown } from './chat_large_helpers.mjs';
import { writeSse } from './inspiration_mocks.mjs';
import { pressKeys } from './nativeDialogs.mjs';

let model;
let pictures;
// Where the links around pictures lead, and a plain-HTTP server for pictures.
let pages;
let plain;
let browser;
// What the next model request gets: set by each test.
let answer = (_record, res) => writeSse(res, 'ok');

// A 1×1 PNG, and a picture large enough to be clicked.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII=', 'base64');
const BLOCK = '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60"><rect width="120" height="60" fill="#3b82f6"/></svg>';

/** An HTTPS server on 127.0.0.1 with a certificate of its own, counting connections and requests. */
async function pictureServer(dir, name) {
  const key = path.join(dir, `${name}-key.pem`);
  const cert = path.join(dir, `${name}-cert.pem`);
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const seen = { connections: 0, paths: [] };
  const server = createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
    seen.paths.push(req.url);
    const svg = new URL(req.url, 'https://x').pathname.endsWith('.svg');
    res.writeHead(200, { 'content-type': svg ? 'image/svg+xml' : 'image/png', 'cache-control': 'no-store' });
    res.end(svg ? BLOCK : PIXEL);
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
    pictures = await pictureServer(profile.root, 'picture');
    handle.defer(() => pictures.close());
    pages = await pictureServer(profile.root, 'page');
    handle.defer(() => pages.close());
    let plainConnections = 0;
    const server = await localServer((_req, res) => res.end(PIXEL));
    server.server.on('connection', () => plainConnections++);
    plain = { host: new URL(server.origin).host, connections: () => plainConnections };
    handle.defer(() => server.close());
    browser = browserStandIn(profile);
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

test('the placeholder of a picture inside a link loads the picture and follows no link; the loaded picture does', async () => {
  const picture = (name) => `https://${pictures.host}/${name}.svg`;
  const page = (name) => `https://${pages.host}/${name}`;
  // Each linked picture is asked for in one way: a click, Enter or Space on its placeholder.
  const WAYS = ['click', 'Enter', 'Space'];
  const linked = (where) => WAYS.map((way) => `[![${where}${way}](${picture(where + way)})](${page(where + way)})`).join('\n\n');
  // Short texts (up to 300 characters) are drawn at once on the page's thread; the long ones in
  // pieces parsed by the workers, their pictures in the last pieces.
  const rounds = [
    { message: linked('ps'), reply: linked('rs') },
    { message: `${plainWords(5_000)}\n\n${linked('pl')}`, reply: `${plainWords(1_000)}\n\n${linked('rl')}` },
  ];
  assert.ok(rounds[0].message.length <= 300 && rounds[0].reply.length <= 300 && rounds[1].reply.length > 600, 'the texts take the paths meant');
  await openChatWith(app.driver, mockModelConfig(model.origin));
  for (const [i, { message, reply }] of rounds.entries()) {
    answer = (_record, res) => writeSse(res, reply);
    await pasteText(app.driver, message);
    await app.driver.findElement(By.css('.inspiration-send-button')).click();
    await waitFor('the reply', () => js("return document.querySelectorAll('.chat-message-assistant').length === arguments[0] && !!document.querySelector('.chat-response-actions')", i + 1));
  }

  // All placeholders are asked first, then all pictures clicked: following a link makes the web
  // view connect to its host, and the connection it keeps would hide one a placeholder made.
  const names = ['ps', 'pl', 'rs', 'rl'].flatMap((where) => WAYS.map((way) => [where + way, way]));
  const inLink = (name) => `.chat-message a[href="${page(name)}"]`;
  const asked = [];
  for (const [name, way] of names) {
    const [fetched, opened, connected] = [pictures.seen.paths.length, browser.opened().length, pages.seen.connections];
    const placeholder = await waitFor(`${name}'s placeholder`, async () => (await app.driver.findElements(By.css(`${inLink(name)} .chat-remote-picture`)))[0]);
    // Shown whole, clear of the composer, as a user would have it.
    await js("arguments[0].scrollIntoView({ block: 'center' })", placeholder);
    if (way === 'click') await placeholder.click();
    else {
      await js('arguments[0].focus()', placeholder);
      await app.driver.actions().sendKeys(way === 'Enter' ? Key.ENTER : Key.SPACE).perform();
    }
    await waitFor(`the picture ${name}`, () => js(`const img = document.querySelector(arguments[0]); return !!img && img.complete && img.naturalWidth > 0;`, `${inLink(name)} img`));
    const [got, shown, made] = [pictures.seen.paths.slice(fetched), browser.opened().slice(opened), pages.seen.connections - connected];
    asked.push(`${name}: fetched ${JSON.stringify(got)}, browser opened ${JSON.stringify(shown)}, ${made} connections to the link's host`);
  }
  assert.deepEqual(asked, names.map(([name]) => `${name}: fetched ["/${name}.svg"], browser opened [], 0 connections to the link's host`));

  // A loaded picture is a linked picture as any other: a click opens its link in the browser.
  const clicked = [];
  for (const [name] of names) {
    const opened = browser.opened().length;
    const picture = await app.driver.findElement(By.css(`${inLink(name)} img`));
    await js("arguments[0].scrollIntoView({ block: 'center' })", picture);
    await picture.click();
    await waitFor(`the browser to be asked for ${name}'s link`, () => browser.opened().length > opened);
    clicked.push(browser.opened().slice(opened));
  }
  assert.deepEqual(clicked, names.map(([name]) => [page(name)]));
  assert.equal(await js('return location.href'), 'app://localhost/index.html');
});

test('a picture at a plain-http address, which the page may not load, is said not to be shown', async () => {
  const unloadable = `http://${plain.host}/plain.png`;
  answer = (_record, res) => writeSse(res, `回复里的：![http](${unloadable})`);
  await openChatWith(app.driver, mockModelConfig(model.origin));
  await pasteText(app.driver, `消息里的：![http](${unloadable}) 和 [链接里的：![http](${unloadable})](https://${pages.host}/plain)`);
  await app.driver.findElement(By.css('.inspiration-send-button')).click();
  await waitFor('the reply', () => js("return !!document.querySelector('.chat-response-actions')"));
  const shown = () =>
    js(`return { notes: [...document.querySelectorAll('.chat-message .chat-picture-unloadable')].map((n) => n.textContent),
                 buttons: document.querySelectorAll('.chat-message button:not(.chat-action-button)').length,
                 pictures: document.querySelectorAll('.chat-message img').length };`);
  const zh = `网络图片（${plain.host}）无法显示：只能加载 https 地址的图片`;
  assert.deepEqual(await shown(), { notes: [zh, zh, zh], buttons: 0, pictures: 0 });
  await app.driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
  const en = `Picture from ${plain.host} cannot be shown: only https pictures load`;
  await waitFor('the English note', async () => (await shown()).notes[0] === en);
  assert.deepEqual((await shown()).notes, [en, en, en]);
  await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click();
  assert.equal(plain.connections(), 0);
});
