// The command bridge: program commands reach the dispatcher, shell commands pass the
// capability, text files need a dialog pick, and other frames have no way in.
// The page's calls travel through the web process extension (carrier.test.mjs); the tests
// here that post to the application scheme's call path check what it refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PATIENCE_MS, localServer, useApp, sleep, waitFor } from './harness.mjs';

const app = useApp();

test('list_themes answers 22 themes through the bridge', async () => {
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     window.__QUORVEL_HOST__.invoke('list_themes', {}).then(
       (v) => done({ ok: true, count: v.length, keys: Object.keys(v[0]), ids: v.map((t) => t.id) }),
       (e) => done({ ok: false, e }));`,
  );
  assert.equal(r.ok, true, JSON.stringify(r));
  assert.equal(r.count, 22);
  assert.deepEqual(r.keys, ['id', 'name', 'primary']);
  assert.equal(new Set(r.ids).size, 22);
});

test('a program command the dispatcher does not know is rejected with one text', async () => {
  assert.deepEqual(await app.invoke('no_such_command'), { ok: false, value: 'command no_such_command not found' });
});

test('a shell command outside the capability is refused with the ACL text', async () => {
  for (const command of ['window:set_title', 'dialog:ask', 'text_file:remove', 'window:hide']) {
    assert.deepEqual(await app.invoke(command, { title: 'x' }), {
      ok: false,
      value: `Command ${command} not allowed by ACL`,
    });
  }
});

test('the granted window actions answer through the capability', async () => {
  // Xvfb has no window manager, so moves and state changes cannot be seen; the calls must
  // still be granted and answered.
  for (const command of ['window:start_dragging', 'window:toggle_maximize', 'window:unmaximize']) {
    assert.deepEqual(await app.invoke(command), { ok: true, value: null }, command);
  }
  assert.deepEqual(await app.invoke('window:set_size', { width: 1200, height: 800 }), { ok: true, value: null });
  // The resize reaches the window with its next configure event.
  let size;
  const deadline = Date.now() + PATIENCE_MS;
  do {
    size = await app.invoke('window:inner_size');
    if (size.ok && size.value.width === 1200 && size.value.height === 800) break;
    await sleep(100);
  } while (Date.now() < deadline);
  assert.deepEqual(size, { ok: true, value: { width: 1200, height: 800 } });
  assert.deepEqual(await app.invoke('window:set_size', { width: 1440, height: 1000 }), { ok: true, value: null });

  // A larger minimum holds, and a maximum set afterwards keeps it.
  assert.deepEqual(await app.invoke('window:set_min_size', { width: 1000, height: 700 }), { ok: true, value: null });
  assert.deepEqual(await app.invoke('window:set_max_size', { width: 1600, height: 1100 }), { ok: true, value: null });
  const win = app.driver.manage().window();
  await win.setRect({ width: 500, height: 300 });
  let rect = await win.getRect();
  assert.ok(rect.width >= 1000 && rect.height >= 700, `got ${rect.width}x${rect.height}`);
  await win.setRect({ width: 1900, height: 1180 });
  rect = await win.getRect();
  assert.ok(rect.width <= 1600 && rect.height <= 1100, `got ${rect.width}x${rect.height}`);
  await app.invoke('window:set_min_size', { width: 900, height: 600 });
  await win.setRect({ width: 1440, height: 1000 });
  assert.equal((await app.invoke('window:set_size', { width: 0, height: 10 })).ok, false);
});

test('reading or writing a text file that was not picked in a dialog is refused', async () => {
  assert.deepEqual(await app.invoke('text_file:read', { path: '/etc/hostname' }), {
    ok: false,
    value: 'forbidden path: /etc/hostname',
  });
  const target = `${app.profile.root}/never-written.txt`;
  assert.deepEqual(await app.invoke('text_file:write', { path: target, contents: 'x' }), {
    ok: false,
    value: `forbidden path: ${target}`,
  });
  const { existsSync } = await import('node:fs');
  assert.equal(existsSync(target), false);
});

test('bad arguments of a shell command are rejected, not crashed on', async () => {
  const r = await app.invoke('text_file:read', { path: 42 });
  assert.equal(r.ok, false);
  assert.match(r.value, /path/);
  const cyclic = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const a = {}; a.a = a;
     window.__QUORVEL_HOST__.invoke('list_themes', a).then(() => done('resolved'), (e) => done(typeof e));`,
  );
  assert.equal(cyclic, 'string');
});

test('the host object cannot be replaced by the page', async () => {
  const r = await app.driver.executeScript(
    `try { window.__QUORVEL_HOST__ = {}; } catch (e) {}
     return typeof window.__QUORVEL_HOST__.invoke === 'function' && Object.isFrozen(window.__QUORVEL_HOST__);`,
  );
  assert.equal(r, true);
});

// A local server that counts the requests reaching it: a call that ran would show there.
async function countingServer() {
  const server = await localServer(async (req, res) => {
    server.hits += 1;
    for await (const _ of req) { /* drain the body */ }
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.end('data: [DONE]\n\n');
  });
  server.hits = 0;
  server.url = `${server.origin}/v1/chat/completions`;
  return server;
}

const CALL_URL = 'app://localhost/__quorvel__/call';

test('a call from a sandboxed srcdoc frame is refused', async () => {
  const server = await countingServer();
  try {
    await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const f = document.createElement('iframe');
       f.id = 'preview';
       f.setAttribute('sandbox', 'allow-scripts');
       f.srcdoc = '<p>preview</p>';
       f.onload = () => done();
       document.body.appendChild(f);`,
    );
    await app.driver.switchTo().frame(await app.driver.findElement({ css: '#preview' }));
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const out = { host: typeof window.__QUORVEL_HOST__ };
       try { out.parent = typeof window.parent.__QUORVEL_HOST__; } catch (e) { out.parent = 'blocked'; }
       out.handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvel);
       out.carrier = typeof window.__QUORVEL_CARRIER__;
       const a = { url: arguments[1], apiKey: null, body: '{}', eventId: 'e2e00002', extraHeaders: null };
       const tries = [
         JSON.stringify({ c: 'llm_stream', a }),
         JSON.stringify({ s: '', c: 'llm_stream', a }),
         JSON.stringify({ s: 'guess', c: 'llm_stream', a }),
       ];
       const modes = ['cors', 'no-cors'];
       Promise.all(tries.flatMap((t) => modes.map((mode) =>
         fetch(arguments[0], { method: 'POST', body: t, mode }).then(
           (res) => res.type === 'opaque' ? 'opaque' : res.text().then((body) => 'answered ' + res.status + ': ' + body),
           (e) => 'failed: ' + e))))
         .then((results) => { out.results = results; done(out); });`,
      CALL_URL,
      server.url,
    );
    await app.driver.switchTo().defaultContent();
    assert.equal(r.host, 'undefined');
    assert.equal(r.parent, 'blocked');
    // No message handler is left for a frame to post to.
    assert.equal(r.handler, 'undefined');
    // Nor the extension's send function.
    assert.equal(r.carrier, 'undefined');
    assert.equal(r.results.length, 6);
    // The frame can read nothing back, and no call ran.
    for (const result of r.results) assert.match(result, /^(opaque|failed: )/);
    assert.equal(server.hits, 0);
  } finally {
    await server.close();
  }
});

test('the call path refuses what the page script would never send', async () => {
  const server = await countingServer();
  try {
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const url = arguments[0];
       const a = { url: arguments[1], apiKey: null, body: '{}', eventId: 'e2e00003', extraHeaders: null };
       const send = (init) => fetch(url, init).then(
         (res) => res.text().then((body) => [res.status, body]),
         (e) => ['failed', String(e)]);
       Promise.all([
         send({ method: 'POST', body: JSON.stringify({ c: 'llm_stream', a }) }),
         send({ method: 'POST', body: JSON.stringify({ s: 'guess', c: 'llm_stream', a }) }),
         send({ method: 'POST', body: '{"s":' }),
         send({ method: 'POST', body: new Uint8Array([0xff, 0xfe, 0x7b]) }),
         send({ method: 'POST' }),
         // Blob bodies crash WebKit's body reader: they must be turned away on their headers.
         send({ method: 'POST', body: new Blob(['x']) }),
         send({ method: 'POST', body: new Blob(['{}'], { type: 'text/plain;charset=UTF-8' }), headers: { 'X-Quorvel-Call': 'guess' } }),
         send({ method: 'POST', body: '{}', headers: { 'X-Quorvel-Call': '' } }),
         send({ method: 'GET' }),
         send({ method: 'PUT', body: '{}' }),
       ]).then(done);`,
      CALL_URL,
      server.url,
    );
    const refused = [403, 'call refused: not from the application page'];
    const postOnly = [405, 'call refused: the bridge takes POST requests only'];
    assert.deepEqual(r, [refused, refused, refused, refused, refused, refused, refused, refused, postOnly, postOnly]);
    assert.equal(server.hits, 0);
    assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
  } finally {
    await server.close();
  }
});

test('the secret does not reach getters the page puts on Object.prototype', async () => {
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const names = ['headers', 'mode', 'credentials', 'cache', 'redirect', 'referrer', 'referrerPolicy',
       'integrity', 'keepalive', 'signal', 'window', 'priority', 'duplex', 'body', 'method'];
     const seen = [];
     for (const n of names) {
       Object.defineProperty(Object.prototype, n, {
         configurable: true,
         get() { seen.push([n, typeof this.body === 'string' ? this.body.slice(0, 20) : null]); return undefined; },
       });
     }
     const end = (out) => { for (const n of names) delete Object.prototype[n]; done(out); };
     window.__QUORVEL_HOST__.invoke('app:name', {}).then(
       (v) => end({ v, seen }), (e) => end({ e: String(e), seen }));`,
  );
  assert.deepEqual(r, { v: 'Quorvel', seen: [] });
});

test('a large argument and reply cross the bridge unchanged', async () => {
  // More than one read step of the body, with characters of every UTF-8 length, a quote
  // and a backslash.
  const unit = 'a\u00e9\u4e2d\u{1f600}"\\<';
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const html = '<p>' + arguments[0].repeat(300000) + '</p>';
     window.__QUORVEL_HOST__.invoke('gzh_wrap_preview', { html, title: 't' }).then(
       (page) => done({ length: html.length, found: page.indexOf(html) >= 0 }),
       (e) => done({ e: String(e) }));`,
    unit,
  );
  assert.equal(r.e, undefined, r.e);
  assert.ok(r.length > 2000000);
  assert.equal(r.found, true);
});

test('several calls in flight are each answered', async () => {
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const host = window.__QUORVEL_HOST__;
     const order = [];
     Promise.all([0, 1, 2, 3, 4].map((i) =>
       host.invoke(i % 2 ? 'app:name' : 'list_themes', {}).then((v) => order.push(typeof v === 'string' ? v : v.length))))
       .then(() => done(order.sort()));`,
  );
  assert.deepEqual(r, [22, 22, 22, 'Quorvel', 'Quorvel']);
});

test('stream events reach the page in order, before the stream ends', async () => {
  const pieces = ['data: {"a":1}\n\n', 'data: {"b":"中文"}\n\n', 'data: [DONE]\n\n'];
  const server = await localServer(async (req, res) => {
    for await (const _ of req) { /* drain the body */ }
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    for (const p of pieces) {
      res.write(p);
      await sleep(50);
    }
    res.end();
  });
  const url = `${server.origin}/v1/chat/completions`;
  try {
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const host = window.__QUORVEL_HOST__;
       const id = 'e2e00001';
       const seen = [];
       const ids = ['llm-chunk-', 'llm-done-', 'llm-error-'].map((p) =>
         host.listen(p + id, (payload) => {
           seen.push([p, payload]);
           if (p !== 'llm-chunk-') { ids.forEach((i) => host.unlisten(i)); done({ seen }); }
         }));
       host.invoke('llm_stream', { url: arguments[0], apiKey: null, body: '{"model":"m"}', eventId: id, extraHeaders: null })
         .catch((e) => done({ rejected: e, seen }));
       setTimeout(() => done({ timeout: true, seen }), ${PATIENCE_MS});`,
      url,
    );
    assert.equal(r.rejected, undefined, JSON.stringify(r));
    assert.equal(r.timeout, undefined, JSON.stringify(r));
    const last = r.seen.at(-1);
    assert.deepEqual(last, ['llm-done-', null]);
    const chunks = r.seen.slice(0, -1);
    assert.ok(chunks.every(([p]) => p === 'llm-chunk-'));
    assert.equal(chunks.map(([, t]) => t).join(''), pieces.join(''));
  } finally {
    await server.close();
  }
});

// FNV-1a over UTF-16 code units; the page runs the same function (its source is sent).
const fnv = (h, t) => {
  for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619) >>> 0;
  return h;
};

test('a reply sent at full speed reaches the page whole and in order, the end event last', async () => {
  const unit = 'data: {"c":"流式回复 😀 é"}\n\n';
  const text = unit.repeat(Math.ceil((48 << 20) / Buffer.byteLength(unit)));
  const bytes = Buffer.from(text);
  const server = await localServer(async (req, res) => {
    for await (const _ of req) { /* drain the body */ }
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    // Frames of an odd size cut through many characters.
    for (let at = 0; at < bytes.length; at += 4093) {
      if (!res.write(bytes.subarray(at, at + 4093))) await new Promise((r) => res.once('drain', r));
    }
    res.end();
  });
  const url = `${server.origin}/v1/chat/completions`;
  try {
    await app.driver.executeScript(
      `const host = window.__QUORVEL_HOST__;
       const hash = ${fnv.toString()};
       const f = (window.__fast = { hash: 2166136261, chars: 0, after: 0, end: null });
       host.listen('llm-chunk-e2efast1', (t) => {
         if (f.end) f.after++;
         f.hash = hash(f.hash, t); f.chars += t.length;
       });
       host.listen('llm-done-e2efast1', () => { f.end = f.end ?? 'done'; });
       host.listen('llm-error-e2efast1', (e) => { f.end = f.end ?? 'error: ' + e; });
       host.invoke('llm_stream', { url: arguments[0], apiKey: null, body: '{}', eventId: 'e2efast1', extraHeaders: null })
         .catch((e) => { f.end = f.end ?? 'rejected: ' + e; });`,
      url,
    );
    // The page answers these calls all through the stream.
    const r = await waitFor('the end of the stream', () => app.driver.executeScript('return window.__fast.end && window.__fast;'));
    assert.equal(r.end, 'done');
    assert.equal(r.after, 0);
    assert.equal(r.chars, text.length);
    assert.equal(r.hash, fnv(2166136261, text));
  } finally {
    await server.close();
  }
});

test('an argument holding half of an emoji runs the command with U+FFFD in its place', async () => {
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const half = '标题😀'.slice(0, 3);
     window.__QUORVEL_HOST__.invoke('gzh_wrap_preview', { html: '<p>' + half + '</p>', title: half }).then(
       (v) => done({ ok: true, v }), (e) => done({ ok: false, e }));`,
  );
  assert.equal(r.ok, true, JSON.stringify(r));
  assert.ok(r.v.includes('标题\uFFFD'), r.v.slice(0, 200));
});

test('arguments nested too deep are refused with an argument error, and the program lives on', async () => {
  for (const depth of [600, 24000]) {
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       let params = {};
       for (let i = 0; i < arguments[0]; i++) params = { p: params };
       window.__QUORVEL_HOST__.invoke('weread_call', { apiName: '/user/notebooks', params }).then(
         (v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }));`,
      depth,
    );
    assert.deepEqual(r, { ok: false, e: 'invalid args `args` for command `weread_call`: nested deeper than 512 levels' });
  }
  const shallow = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     let a = [];
     for (let i = 0; i < 400; i++) a = [a];
     window.__QUORVEL_HOST__.invoke('list_themes', { a }).then((v) => done(v.length), (e) => done(String(e)));`,
  );
  assert.equal(shallow, 22);
});
