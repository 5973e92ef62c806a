// Model streams and keys in the real program: an OpenAI-compatible stream from a local mock
// server reaches the page through llm_stream and its events, in order and as it arrives; a key
// saved in the credential store is loaded into the page's settings and never written to the
// page's storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { PATIENCE_MS, clearSecret, mockServer, reloadPage, sse, useApp, waitFor, withApp, withProfile, sleep } from './harness.mjs';

// Subscribes the way the page's bridge does (one listener per event name, removed at the end),
// then calls llm_stream without waiting for its answer, as the page's chat client does.
const STREAM_FN = `function stream(url, apiKey, body, eventId, done) {
  const host = window.__QUORVEL_HOST__;
  const seen = [];
  let finished = false;
  const ids = [];
  const finish = (result) => {
    if (finished) return;
    finished = true;
    ids.forEach((i) => host.unlisten(i));
    done(result);
  };
  // What has come so far, for a test that looks while the stream is still running.
  (window.__seen ??= {})[eventId] = seen;
  for (const prefix of ['llm-chunk-', 'llm-done-', 'llm-error-', 'llm-reasoning-']) {
    ids.push(host.listen(prefix + eventId, (payload) => {
      seen.push({ prefix, payload, at: Date.now() });
      if (prefix === 'llm-done-' || prefix === 'llm-error-') finish({ seen });
    }));
  }
  host.invoke('llm_stream', { url, apiKey, body, eventId, extraHeaders: { 'X-Title': 'Quorvel' } })
    .then((answer) => seen.push({ prefix: 'answer', payload: answer, at: Date.now() }),
          (e) => finish({ rejected: String(e), seen }));
  setTimeout(() => finish({ timeout: true, seen }), ${PATIENCE_MS});
}`;
const STREAM = `${STREAM_FN}
  stream(...[...arguments].slice(0, 4), arguments[arguments.length - 1]);`;

const app = useApp();

test('an OpenAI-compatible stream arrives through llm_stream in order, piece by piece', async () => {
  const text = '你好，世界';
  const bytes = Buffer.from(sse({ content: text }));
  // Frames as a server may send them: a reasoning delta, a line cut in two, a Chinese
  // character cut between its bytes, CR LF line ends, and the end marker.
  const cut = bytes.indexOf(Buffer.from('世')) + 1;
  const frames = [
    Buffer.from(sse({ role: 'assistant', reasoning_content: '想一想' })),
    bytes.subarray(0, 12),
    bytes.subarray(12, cut),
    bytes.subarray(cut),
    Buffer.from(sse({ content: '！' }).replace(/\n/g, '\r\n')),
    Buffer.from('data: [DONE]\n\n'),
  ];
  // The server sends up to the first byte of 世 and holds the rest until the page has shown
  // everything before that character: the text comes piece by piece, and the cut character is
  // held back, not replaced.
  let release;
  const held = new Promise((resolve) => (release = resolve));
  const server = await mockServer(async (_req, _record, res) => {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    for (const frame of frames.slice(0, 3)) res.write(frame);
    await held;
    for (const frame of frames.slice(3)) res.write(frame);
    res.end();
  }, { cors: false });
  const chunksSoFar = () =>
    app.driver.executeScript(
      "return (window.__seen?.[arguments[0]] ?? []).filter((e) => e.prefix === 'llm-chunk-').map((e) => e.payload).join('')",
      'e2es0001',
    );
  try {
    const body = { model: 'mock-model', messages: [{ role: 'user', content: '问候' }], stream: true };
    await app.driver.executeScript(
      `${STREAM_FN}
       window.__result = null;
       stream(...arguments, (result) => { window.__result = result; });`,
      `${server.origin}/v1/chat/completions`,
      'sk-e2e-stream',
      JSON.stringify(body),
      'e2es0001',
    );
    const beforeCut = Buffer.concat([frames[0], bytes.subarray(0, cut - 1)]).toString('utf8');
    await waitFor('the text before the cut character', async () => (await chunksSoFar()) === beforeCut);
    release();
    const r = await waitFor('the end of the stream', () => app.driver.executeScript('return window.__result'));
    assert.equal(r.rejected, undefined, JSON.stringify(r));
    assert.equal(r.timeout, undefined, JSON.stringify(r));

    const events = r.seen.filter((e) => e.prefix !== 'answer');
    assert.deepEqual(events.at(-1).prefix, 'llm-done-');
    assert.equal(events.at(-1).payload, null);
    const chunks = events.slice(0, -1);
    assert.ok(chunks.length >= 2, `expected several chunk events, got ${chunks.length}`);
    assert.ok(chunks.every((e) => e.prefix === 'llm-chunk-'), JSON.stringify(events));
    // In order and whole: the chunk texts put together are the body as sent, and no
    // character cut between frames is replaced.
    assert.equal(chunks.map((e) => e.payload).join(''), Buffer.concat(frames).toString('utf8'));

    assert.equal(server.requests.length, 1);
    const [req] = server.requests;
    assert.equal(req.method, 'POST');
    assert.equal(req.url, '/v1/chat/completions');
    assert.equal(req.headers.authorization, 'Bearer sk-e2e-stream');
    assert.match(req.headers['content-type'], /^application\/json/);
    assert.equal(req.headers['x-title'], 'Quorvel');
    assert.deepEqual(JSON.parse(req.body), body);
  } finally {
    await server.close();
  }
});

test('two streams at once keep their own events', async () => {
  const server = await mockServer(async (req, { json: { model } }, res) => {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    for (let i = 0; i < 4; i++) {
      res.write(sse({ content: `${model}-${i};` }));
      await sleep(60);
    }
    res.write('data: [DONE]\n\n');
    res.end();
  }, { cors: false });
  try {
    const url = `${server.origin}/v1/chat/completions`;
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       ${STREAM_FN}
       Promise.all(['a', 'b'].map((m) => new Promise((resolve) =>
         stream(arguments[0], null, JSON.stringify({ model: m, stream: true }), 'e2epar0' + m, resolve))))
         .then(done);`,
      url,
    );
    for (const [i, m] of ['a', 'b'].entries()) {
      const events = r[i].seen.filter((e) => e.prefix !== 'answer');
      assert.equal(events.at(-1).prefix, 'llm-done-', JSON.stringify(r[i]));
      const text = events.slice(0, -1).map((e) => e.payload).join('');
      assert.equal(text, [0, 1, 2, 3].map((k) => sse({ content: `${m}-${k};` })).join('') + 'data: [DONE]\n\n');
    }
    assert.equal(server.requests.every((q) => q.headers.authorization === undefined), true, 'a null key sent a header');
  } finally {
    await server.close();
  }
});

test('a refused request comes back as one error event with the status and the body', async () => {
  const server = await mockServer(async (_req, _record, res) => {
    res.writeHead(401, { 'content-type': 'application/json' });
    res.end('{"error":"invalid key"}');
  }, { cors: false });
  try {
    const r = await app.driver.executeAsyncScript(STREAM, `${server.origin}/v1/chat/completions`, 'sk-wrong', '{"model":"m"}', 'e2eerr01');
    assert.equal(r.rejected, undefined, JSON.stringify(r));
    const events = r.seen.filter((e) => e.prefix !== 'answer');
    assert.deepEqual(
      events.map((e) => [e.prefix, e.payload]),
      [['llm-error-', 'HTTP 401 Unauthorized: {"error":"invalid key"}']],
    );
  } finally {
    await server.close();
  }
});

test('a server that cannot be reached rejects the call and emits no event', async () => {
  const server = await mockServer(async () => undefined, { cors: false });
  const url = `${server.origin}/v1/chat/completions`;
  await server.close(); // nothing listens on the port any more
  const r = await app.driver.executeAsyncScript(STREAM, url, null, '{"model":"m"}', 'e2econ01');
  assert.equal(typeof r.rejected, 'string', JSON.stringify(r));
  assert.notEqual(r.rejected, '');
  assert.deepEqual(r.seen, []);
});

/** Every file below `dir`, read as bytes. */
function filesBelow(dir) {
  let out = [];
  let names = [];
  try {
    names = readdirSync(dir);
  } catch {
    return out;
  }
  for (const name of names) {
    const p = path.join(dir, name);
    let st;
    try {
      st = statSync(p);
    } catch {
      continue;
    }
    if (st.isDirectory()) out = out.concat(filesBelow(p));
    else if (st.isFile()) out.push(p);
  }
  return out;
}

const READ_STORAGE = `const out = {};
  for (let i = 0; i < localStorage.length; i++) {
    const k = localStorage.key(i);
    out[k] = localStorage.getItem(k);
  }
  return out;`;

/** Makes `state` the page's settings (and `extra` the texts of other keys). The page reads its
 *  settings once at start and writes its whole state back after a change (the key loader does
 *  once it has looked in the keyring), so a write from outside can be overwritten by a page that
 *  started before it: the settings are put in place and the page reloaded until the reloaded
 *  page holds them. */
async function seedSettings(app, state, extra = {}) {
  await waitFor('the page to start with the seeded settings', async () => {
    await app.driver.executeScript(
      `localStorage.setItem('quorvel-config', arguments[0]);
       for (const [k, v] of Object.entries(arguments[1])) localStorage.setItem(k, v);`,
      JSON.stringify({ state, version: 0 }),
      extra,
    );
    await reloadPage(app.driver);
    const stored = JSON.parse((await app.driver.executeScript("return localStorage.getItem('quorvel-config')")) ?? 'null');
    return JSON.stringify(stored?.state?.llmConfig) === JSON.stringify(state.llmConfig);
  });
}

test('a saved key is loaded into the settings but never reaches local storage', async () => {
  const key = `sk-e2e-secret-${process.pid}-${Date.now()}`;
  try {
    await withProfile(async (own) => {
      await withApp(own, async (first) => {
        // The current provider is "openai", so the loader fills both the provider's entry and
        // the current model's key.
        await seedSettings(first, {
          llmConfig: { provider: 'openai', baseUrl: 'http://127.0.0.1:9/v1', model: 'mock-model' },
          providerConfigs: {},
          fallbacks: [],
          theme: 'dark',
        });
        assert.deepEqual(await first.invoke('llm_save_key', { provider: 'openai', apiKey: key }), { ok: true, value: null });
      });

      await withApp(own, async (second) => {
        // The loader runs after the first frame; its write of the settings shows it found the key
        // (the keyring answers slowly on a busy machine).
        let stored;
        const deadline = Date.now() + PATIENCE_MS;
        do {
          stored = await second.driver.executeScript(READ_STORAGE);
          const config = stored['quorvel-config'] && JSON.parse(stored['quorvel-config']);
          if (config?.state?.providerConfigs?.openai) break;
          await sleep(100);
        } while (Date.now() < deadline);
        const config = JSON.parse(stored['quorvel-config']);
        // Keys other tests left in the shared credential store add entries of their own; each
        // entry must be as bare as this one.
        const { providerConfigs, ...rest } = config.state;
        assert.deepEqual(rest, {
          llmConfig: { provider: 'openai', baseUrl: 'http://127.0.0.1:9/v1', model: 'mock-model' },
          fallbacks: [],
          theme: 'dark',
        });
        assert.equal(config.version, 0);
        assert.deepEqual(providerConfigs.openai, {});
        for (const [id, entry] of Object.entries(providerConfigs)) assert.ok(!('apiKey' in entry), `apiKey stored for ${id}`);
        for (const [k, v] of Object.entries(stored)) assert.ok(!v.includes(key), `the key is stored under ${k}`);

        // A later change writes the settings again, still without the key.
        await second.driver.findElement({ css: 'button[title="切换浅色"]' }).click();
        await second.driver.wait(async () => JSON.parse(await second.driver.executeScript("return localStorage.getItem('quorvel-config')")).state.theme === 'light', PATIENCE_MS);
        stored = await second.driver.executeScript(READ_STORAGE);
        for (const [k, v] of Object.entries(stored)) assert.ok(!v.includes(key), `the key is stored under ${k}`);
      });
      // Nor in any file the web view keeps (local storage, IndexedDB, caches).
      const needle = Buffer.from(key);
      const wide = Buffer.from(key, 'utf16le');
      for (const file of [...filesBelow(own.data), ...filesBelow(own.cache)]) {
        const bytes = readFileSync(file);
        assert.ok(!bytes.includes(needle) && !bytes.includes(wide), `the key is in ${file}`);
      }
    });
  } finally {
    clearSecret('llm-key-openai');
  }
});

test("the page's chat client streams an article action through llm_stream with the stored key", async () => {
  const key = `sk-e2e-page-${process.pid}-${Date.now()}`;
  const titles = [
    { title: '本地模型流式回复的五个关键步骤', style: '稳健准确型', reason: '概括全文' },
    { title: '一次讲清楚流式回复为何逐字出现', style: '网感点击型', reason: '解释现象' },
    { title: '从请求到渲染：流式回复的完整链路', style: '专业权威型', reason: '覆盖链路' },
  ];
  const reply = JSON.stringify({ titles });
  // The reply is cut into small deltas, so the titles only come out whole if every piece
  // arrives, in order; a reasoning delta comes first and must not enter the reply.
  const pieces = [];
  for (let i = 0; i < reply.length; i += 7) pieces.push(reply.slice(i, i + 7));
  const server = await mockServer(async (_req, _record, res) => {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.write(sse({ role: 'assistant', reasoning_content: '先读文章' }));
    for (const [i, piece] of pieces.entries()) {
      res.write(sse({ content: piece }));
      if (i % 8 === 0) await sleep(20);
    }
    res.write('data: [DONE]\n\n');
    res.end();
  }, { cors: false });
  const article = '# 流式回复\n\n本地模型的回复一段一段地到达页面。';
  try {
    await withProfile(async (own) => {
      await withApp(own, async (first) => {
        await seedSettings(
          first,
          {
            llmConfig: { provider: 'openai', baseUrl: `${server.origin}/v1`, model: 'mock-model' },
            providerConfigs: { openai: { baseUrl: `${server.origin}/v1`, model: 'mock-model' } },
            fallbacks: [],
            theme: 'dark',
          },
          { 'quorvel-markdown-draft': article },
        );
        assert.deepEqual(await first.invoke('llm_save_key', { provider: 'openai', apiKey: key }), { ok: true, value: null });
      });

      await withApp(own, async (second) => {
        const { driver } = second;
        await driver.findElement({ css: 'nav button:nth-child(3)' }).click();
        await driver.wait(async () => (await driver.findElements({ css: '[data-tab="keyword"]' })).length > 0, PATIENCE_MS);
        await driver.findElement({ css: '[data-tab="keyword"]' }).click();
        // The key loader has filled the provider's key once the model is offered.
        await driver.wait(
          async () => driver.executeScript("return document.body.textContent.includes('mock-model')"),
          PATIENCE_MS,
          'the model with the stored key is not offered',
        );
        const button = await driver.wait(async () => {
          const found = await driver.findElements({ xpath: "//button[contains(@class,'ai-action-button')][contains(.,'AI 生成标题')]" });
          return found[0];
        }, PATIENCE_MS);
        await button.click();
        const shown = await driver.wait(async () => {
          const texts = await driver.executeScript(
            `return [...document.querySelectorAll('span')].map((s) => s.textContent).filter((t) => arguments[0].includes(t));`,
            titles.map((t) => t.title),
          );
          return texts.length === titles.length ? texts : null;
        }, PATIENCE_MS, 'the streamed titles did not appear');
        assert.deepEqual(shown, titles.map((t) => t.title));

        assert.equal(server.requests.length, 1);
        const [req] = server.requests;
        assert.equal(req.url, '/v1/chat/completions');
        assert.equal(req.headers.authorization, `Bearer ${key}`);
        const body = JSON.parse(req.body);
        assert.equal(body.model, 'mock-model');
        assert.equal(body.stream, true);
        assert.deepEqual(body.messages.map((m) => m.role), ['system', 'user']);
        assert.ok(body.messages[1].content.includes('本地模型的回复一段一段地到达页面。'), body.messages[1].content);

        const stored = await driver.executeScript(READ_STORAGE);
        for (const [k, v] of Object.entries(stored)) assert.ok(!v.includes(key), `the key is stored under ${k}`);
      });
    });
  } finally {
    await server.close();
    clearSecret('llm-key-openai');
  }
});
