// The settings dialog in the real program: opened from the title bar, keys kept in the
// Secret Service and never in the page's storage, models discovered from local stand-ins
// for Ollama and OpenAI-compatible servers (with and without the CORS answers a real server
// gives the page's origin), the fallback chain, and the WeRead key with its link.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PATIENCE_MS, browserStandIn, clearSecret, localServer, readBody, secretOf, setFieldValue, settling, sse, useApp } from './harness.mjs';

const ORIGIN = 'app://localhost';

/** A local HTTP server; `cors` decides which CORS headers it sends to the page's origin. */
async function routeServer(routes, { cors = 'echo' } = {}) {
  const requests = [];
  const { origin, close } = await localServer((req, res) => {
    requests.push({ method: req.method, url: req.url, headers: req.headers });
    const headers = {};
    if (cors === 'echo' && req.headers.origin === ORIGIN) {
      headers['access-control-allow-origin'] = ORIGIN;
      headers['access-control-allow-headers'] = 'authorization, content-type';
      headers['access-control-allow-methods'] = 'GET, POST, OPTIONS';
    }
    if (req.method === 'OPTIONS') {
      res.writeHead(cors === 'echo' ? 204 : 404, headers);
      res.end();
      return;
    }
    const route = routes[req.url];
    if (!route) {
      res.writeHead(404, headers);
      res.end('not found');
      return;
    }
    res.writeHead(route.status ?? 200, { ...headers, 'content-type': 'application/json' });
    res.end(JSON.stringify(route.body));
  });
  return { requests, origin, close };
}

const READ_STORAGE = `const out = {};
  for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); out[k] = localStorage.getItem(k); }
  return out;`;

let browser;
const app = useApp({
  setup(profile, handle) {
    handle.defer(() => {
      clearSecret('llm-key-deepseek');
      clearSecret('llm-key-openai');
      clearSecret('llm-key-volcengine');
      clearSecret('weread-api-key');
    });
    browser = browserStandIn(profile);
  },
});

const $ = (css) => app.driver.findElement({ css });
const $$ = (css) => app.driver.findElements({ css });
const js = (script, ...args) => app.driver.executeScript(script, ...args);
const waitFor = (fn, message, ms = PATIENCE_MS) => app.driver.wait(settling(fn), ms, message);

async function openSettings(tab = 'llm') {
  if ((await $$('[data-testid="settings-dialog"]')).length === 0) await $('button[title="设置"]').click();
  await waitFor(async () => (await $$('[data-testid="settings-dialog"]')).length === 1, 'the dialog did not open');
  await $(`[data-tab="${tab}"]`).click();
}
const dialogOpen = async () => (await $$('[data-testid="settings-dialog"]')).length === 1;
// Read in one step: finding and then reading could meet an element React has just replaced.
const text = (css) => js('const e = document.querySelector(arguments[0]); return e ? e.innerText.trim() : null;', css);
const modelOptions = () => js(`return [...document.querySelectorAll('[data-testid="model-select"] option')].map((o) => o.value)`);
const storedConfig = async () => JSON.parse((await js(READ_STORAGE))['quorvel-config']).state;

async function runTest() {
  await $('[data-testid="test-connection"]').click();
  await waitFor(async () => (await $('[data-testid="test-connection"]').getText()) === '测试连接', 'the test did not end');
}

test('the gear opens the dialog with seven tabs; ✕, Cancel, Save and the backdrop close it', async () => {
  for (const how of ['settings-close', 'settings-cancel', 'settings-save', 'backdrop']) {
    await openSettings();
    const tabs = await js(`return [...document.querySelectorAll('[role="tab"]')].map((b) => b.textContent)`);
    assert.deepEqual(tabs, ['模型', 'Fallback', '微信读书', '技能', '知识库', '记忆', '关于']);
    if (how === 'backdrop') {
      // Inside the panel nothing closes; at the backdrop's corner it does.
      await $('[data-testid="settings-dialog"]').click();
      assert.equal(await dialogOpen(), true);
      await app.driver.actions().move({ origin: await $('[data-testid="settings-backdrop"]'), x: -300, y: -200 }).click().perform();
    } else {
      await $(`[data-testid="${how}"]`).click();
    }
    await waitFor(async () => !(await dialogOpen()), `${how} did not close the dialog`);
  }
});

test('a model key is saved to the Secret Service, never to local storage, and cleared again', async () => {
  clearSecret('llm-key-deepseek');
  const key = `sk-e2e-settings-${process.pid}-${Date.now()}`;
  await openSettings();
  await setFieldValue(app.driver, '[data-testid="provider-select"]', 'deepseek');
  await waitFor(async () => (await $$('[data-testid="api-key-input"]')).length === 1, 'no key field');
  assert.equal(await $('[data-testid="base-url-input"]').getAttribute('placeholder'), 'https://api.deepseek.com/v1');
  await $('[data-testid="api-key-input"]').sendKeys(`  ${key}  `);
  await $('[data-testid="api-key-save"]').click();
  await waitFor(async () => (await text('[data-testid="key-message"]')) === '连接成功', 'the key was not saved');
  assert.equal(secretOf('llm-key-deepseek'), key);
  assert.match(await $('[data-testid="key-block"]').getText(), /●已配置/);
  const stored = await js(READ_STORAGE);
  for (const [k, v] of Object.entries(stored)) assert.ok(!v.includes(key), `the key is stored under ${k}`);
  assert.equal((await storedConfig()).llmConfig.provider, 'deepseek');

  // Reopening asks the host again and shows the key as configured.
  await $('[data-testid="settings-close"]').click();
  await openSettings();
  await waitFor(async () => (await $$('[data-testid="api-key-clear"]')).length === 1, 'the stored key is not shown');
  await $('[data-testid="api-key-clear"]').click();
  await waitFor(async () => (await $$('[data-testid="api-key-clear"]')).length === 0, 'the key was not cleared');
  assert.equal(secretOf('llm-key-deepseek'), null);
  await $('[data-testid="settings-close"]').click();
});

test('models are discovered from an Ollama stand-in, and a server that refuses the page’s origin is reported', async () => {
  const ollama = await routeServer({ '/api/tags': { body: { models: [{ name: 'qwen3:8b' }, { name: 'gemma3:latest' }] } } });
  const closed = await routeServer({ '/api/tags': { body: { models: [{ name: 'hidden' }] } } }, { cors: 'none' });
  try {
    await openSettings();
    await setFieldValue(app.driver, '[data-testid="provider-select"]', 'ollama');
    await waitFor(async () => (await $$('[data-testid="base-url-input"]')).length === 1, 'no base field');
    await setFieldValue(app.driver, '[data-testid="base-url-input"]', `${ollama.origin}/v1/`);
    await runTest();
    assert.equal(await text('[data-testid="test-status"]'), null);
    // Switching back to Ollama left no model chosen (it has no saved one), so an empty
    // current option leads the found list.
    assert.deepEqual(await modelOptions(), ['', 'qwen3:8b', 'gemma3:latest']);
    assert.equal(ollama.requests.at(-1).url, '/api/tags');
    assert.equal(ollama.requests.at(-1).headers.authorization, undefined);
    assert.deepEqual((await storedConfig()).providerConfigs.ollama.models, ['qwen3:8b', 'gemma3:latest']);

    // Without an Access-Control-Allow-Origin answer the web view refuses the reply.
    await setFieldValue(app.driver, '[data-testid="base-url-input"]', closed.origin);
    await runTest();
    const status = await text('[data-testid="test-status"]');
    assert.match(status, /^连接失败: /);
    assert.equal(closed.requests.length, 1);
    const color = await js(`return getComputedStyle(document.querySelector('[data-testid="test-status"]')).color`);
    assert.equal(color, 'rgb(239, 68, 68)');
    // The list of the last successful test stays.
    assert.ok((await modelOptions()).includes('qwen3:8b'));

    // A refused list: the status line names the HTTP status; the next good test clears it.
    await setFieldValue(app.driver, '[data-testid="base-url-input"]', `${ollama.origin}/nothing-here`);
    await runTest();
    assert.equal(await text('[data-testid="test-status"]'), '连接失败: Error: HTTP 404');
    await setFieldValue(app.driver, '[data-testid="base-url-input"]', ollama.origin);
    await runTest();
    assert.equal(await text('[data-testid="test-status"]'), null);
  } finally {
    await $('[data-testid="settings-close"]').click();
    await ollama.close();
    await closed.close();
  }
});

test('an OpenAI-compatible list is asked with the key after a preflight; without CORS the catalog is offered', async () => {
  clearSecret('llm-key-openai');
  const open = await routeServer({ '/v1/models': { body: { data: [{ id: 'mock-gpt' }, { id: 'mock-mini' }] } } });
  const ark = await routeServer({ '/api/v3/models': { body: { data: [{ id: 'doubao-seed-1-6' }] } } });
  const closed = await routeServer({ '/v1/models': { body: { data: [{ id: 'hidden' }] } } }, { cors: 'none' });
  try {
    await openSettings();
    await setFieldValue(app.driver, '[data-testid="provider-select"]', 'openai');
    await waitFor(async () => (await $$('[data-testid="api-key-input"]')).length === 1, 'no key field');
    await $('[data-testid="api-key-input"]').sendKeys('sk-e2e-models');
    await $('[data-testid="api-key-save"]').click();
    await waitFor(async () => (await text('[data-testid="key-message"]')) === '连接成功', 'the key was not saved');
    await setFieldValue(app.driver, '[data-testid="base-url-input"]', `${open.origin}/v1`);
    await runTest();
    assert.deepEqual((await storedConfig()).providerConfigs.openai.models, ['mock-gpt', 'mock-mini']);
    const get = open.requests.find((r) => r.method === 'GET');
    assert.equal(get.url, '/v1/models');
    assert.equal(get.headers.authorization, 'Bearer sk-e2e-models');
    assert.ok(open.requests.some((r) => r.method === 'OPTIONS'), 'no preflight was made');

    await setFieldValue(app.driver, '[data-testid="base-url-input"]', `${closed.origin}/v1`);
    await runTest();
    assert.equal(await text('[data-testid="test-status"]'), null);
    assert.deepEqual((await storedConfig()).providerConfigs.openai.models, ['gpt-4o', 'gpt-4o-mini', 'gpt-4.1', 'gpt-4.1-mini', 'o4-mini', 'o3-mini']);
    assert.equal(closed.requests.filter((r) => r.method === 'GET').length, 0, 'the refused preflight still let the request through');

    // A base ending in another API version is asked below that version.
    await setFieldValue(app.driver, '[data-testid="provider-select"]', 'volcengine');
    await waitFor(async () => (await $$('[data-testid="api-key-input"]')).length === 1, 'no key field');
    assert.equal(await $('[data-testid="base-url-input"]').getAttribute('placeholder'), 'https://ark.cn-beijing.volces.com/api/v3');
    await $('[data-testid="api-key-input"]').sendKeys('ark-e2e');
    await $('[data-testid="api-key-save"]').click();
    await waitFor(async () => (await text('[data-testid="key-message"]')) === '连接成功', 'the key was not saved');
    await setFieldValue(app.driver, '[data-testid="base-url-input"]', `${ark.origin}/api/v3`);
    await runTest();
    assert.deepEqual(ark.requests.filter((r) => r.method === 'GET').map((r) => r.url), ['/api/v3/models']);
    assert.deepEqual(await modelOptions(), ['', 'doubao-seed-1-6']);
    await $('[data-testid="api-key-clear"]').click();
    await waitFor(async () => secretOf('llm-key-volcengine') === null, 'the key was not cleared');
    await $('[data-testid="settings-close"]').click();
  } finally {
    await open.close();
    await ark.close();
    await closed.close();
  }
});

test('the fallback tab adds, moves and removes models, and a chat falls back along the chain', async () => {
  const titles = JSON.stringify({ titles: [1, 2, 3].map((i) => ({ title: `备用模型写的标题${i}`, style: '稳健准确型', reason: 'r' })) });
  const asked = [];
  const server = await localServer(async (req, res) => {
    const body = await readBody(req);
    const cors = { 'access-control-allow-origin': ORIGIN, 'access-control-allow-headers': 'content-type', 'access-control-allow-methods': 'POST' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    asked.push({ url: req.url, model: JSON.parse(body || '{}').model });
    if (req.url.startsWith('/broken')) {
      res.writeHead(500, { ...cors, 'content-type': 'application/json' });
      res.end('{"error":"down"}');
      return;
    }
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.end(sse({ content: titles }) + 'data: [DONE]\n\n');
  });
  const base = server.origin;
  try {
    // The current model is a local Ollama model whose server fails; a custom endpoint offers two more.
    await js(
      `const s = JSON.parse(localStorage.getItem('quorvel-config'));
       s.state.llmConfig = { provider: 'ollama', baseUrl: '', model: 'primary-m' };
       s.state.providerConfigs = {
         ollama: { baseUrl: arguments[0] + '/broken', model: 'primary-m' },
         custom: { baseUrl: arguments[0] + '/good/v1', model: 'fb-a', models: ['fb-b'] } };
       s.state.fallbacks = [];
       localStorage.setItem('quorvel-config', JSON.stringify(s));
       localStorage.setItem('quorvel-markdown-draft', '# 备用链\\n\\n正文。');`,
      base,
    );
    await app.driver.navigate().refresh();
    await waitFor(async () => (await $$('button[title="设置"]')).length === 1, 'the page did not reload');
    await openSettings('fallback');
    assert.match(await $('[data-testid="tab-fallback"]').getText(), /尚未配置备用模型/);
    const offered = () => js(`return [...document.querySelectorAll('[data-testid="fallback-add"] option')].map((o) => o.textContent)`);
    assert.deepEqual(await offered(), ['添加备用模型', 'custom · fb-a', 'custom · fb-b']);
    await setFieldValue(app.driver, '[data-testid="fallback-add"]', 'custom::fb-a');
    await setFieldValue(app.driver, '[data-testid="fallback-add"]', 'custom::fb-b');
    assert.deepEqual(await offered(), ['没有其他已配置模型']);
    assert.equal(await $('[data-testid="fallback-add"]').isEnabled(), false);
    await (await $$('button[aria-label="下移"]'))[0].click();
    assert.deepEqual((await storedConfig()).fallbacks, [{ provider: 'custom', model: 'fb-b' }, { provider: 'custom', model: 'fb-a' }]);
    await (await $$('button[aria-label="删除"]'))[1].click();
    assert.deepEqual((await storedConfig()).fallbacks, [{ provider: 'custom', model: 'fb-b' }]);
    await $('[data-testid="settings-save"]').click();

    // The primary model's 500 is followed by the fallback, whose titles appear.
    await app.driver.findElement({ css: 'nav button:nth-child(3)' }).click();
    await waitFor(async () => (await $$('[data-tab="keyword"]')).length > 0, 'no article screen');
    await $('[data-tab="keyword"]').click();
    const button = await waitFor(async () => (await app.driver.findElements({ xpath: "//button[contains(@class,'ai-action-button')][contains(.,'AI 生成标题')]" }))[0], 'no title button');
    await button.click();
    await waitFor(async () => js("return document.body.textContent.includes('备用模型写的标题1')"), 'the fallback reply did not appear');
    assert.deepEqual(asked.map((a) => [a.url, a.model]), [
      ['/broken/api/chat', 'primary-m'],
      ['/good/v1/chat/completions', 'fb-b'],
    ]);
  } finally {
    await server.close();
  }
});

test('the WeRead key: a key without the prefix is refused, a good one connects, updates and disconnects', async () => {
  clearSecret('weread-api-key');
  await app.driver.findElement({ css: 'nav button:nth-child(1)' }).click();
  await openSettings('weread');
  await waitFor(async () => (await text('[data-testid="weread-status"]')) === '未连接', 'no status');
  assert.equal(await $('[data-testid="weread-key-input"]').getAttribute('placeholder'), 'wrk_xxxxxxxx');
  await $('[data-testid="weread-key-input"]').sendKeys('abc123');
  await $('[data-testid="weread-save"]').click();
  await waitFor(async () => (await text('[data-testid="weread-message"]')) !== null, 'no message');
  assert.equal(await text('[data-testid="weread-message"]'), '连接失败: API Key 格式无效：微信读书 API Key 必须以 wrk_ 开头');
  assert.equal(await text('[data-testid="weread-status"]'), '未连接');
  assert.equal(await $('[data-testid="weread-key-input"]').getAttribute('value'), 'abc123');

  await $('[data-testid="weread-key-input"]').clear();
  await $('[data-testid="weread-key-input"]').sendKeys('wrk_e2e_first');
  await $('[data-testid="weread-save"]').click();
  await waitFor(async () => (await text('[data-testid="weread-status"]')) === '已连接', 'not connected');
  assert.equal(await text('[data-testid="weread-message"]'), '连接成功');
  assert.equal(secretOf('weread-api-key'), 'wrk_e2e_first');
  assert.equal(await $('[data-testid="weread-save"]').getText(), '更新');
  await $('[data-testid="weread-key-input"]').sendKeys('wrk_e2e_second');
  await $('[data-testid="weread-save"]').click();
  await waitFor(async () => secretOf('weread-api-key') === 'wrk_e2e_second', 'the key was not replaced');
  const stored = await js(READ_STORAGE);
  for (const [k, v] of Object.entries(stored)) assert.ok(!v.includes('wrk_e2e'), `the WeRead key is stored under ${k}`);

  await $('[data-testid="weread-clear"]').click();
  await waitFor(async () => (await text('[data-testid="weread-status"]')) === '未连接', 'not disconnected');
  assert.equal(secretOf('weread-api-key'), null);

  // The key page opens in the system browser, not in the program's window.
  const link = await $('[data-testid="weread-key-link"]');
  assert.equal(await link.getAttribute('target'), '_blank');
  await link.click();
  await waitFor(async () => browser.opened().length > 0, 'the browser was not asked');
  assert.deepEqual(browser.opened(), ['https://weread.qq.com/r/weread-skills']);
  assert.equal(await js('return location.href'), 'app://localhost/index.html');
  await $('[data-testid="settings-close"]').click();
});
