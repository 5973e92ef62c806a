// The inspiration home screen in the real program: the home view and its backdrop, replies
// streamed from a mock OpenAI-compatible server (through the relay) and a mock Ollama server,
// Markdown and think blocks, copy and redo, the history, the context stores with retrieval,
// stop-then-send, and the backdrop released once a conversation replaces it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { PATIENCE_MS, afterFrames, mockServer, setFieldValue, useApp, By, Key, START_URL, sleep, waitFor as waitUntil } from './harness.mjs';
import { writeNdjson, writeSse } from './inspiration_mocks.mjs';
import { windowsOf } from './nativeDialogs.mjs';
import { openArticleScreen } from './article_helpers.mjs';

let openai, ollama;
// What the next OpenAI-compatible request gets: set by each test.
let openaiReply = async (_req, _record, res) => writeSse(res, 'ok');
let ollamaChat = async (_req, _record, res) => writeNdjson(res, 'ok');

const app = useApp({
  async setup(_profile, handle) {
    openai = await mockServer((req, record, res) => openaiReply(req, record, res));
    handle.defer(() => openai.close());
    ollama = await mockServer(async (req, record, res) => {
      if (req.url === '/api/embed') {
        // A tiny embedding space: passages about tables lie along x, the rest along y.
        const input = String(record.json?.input ?? '');
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ model: record.json?.model, embeddings: [input.includes('表格') ? [1, 0, 0] : [0, 1, 0]] }));
        return;
      }
      if (req.url === '/api/chat') return ollamaChat(req, record, res);
      res.writeHead(404);
      res.end('not found');
    });
    handle.defer(() => ollama.close());
  },
});

const customConfig = () => ({
  llmConfig: { provider: 'custom', baseUrl: `${openai.origin}/v1`, model: 'mock-model' },
  providerConfigs: { custom: { baseUrl: `${openai.origin}/v1`, model: 'mock-model' } },
  fallbacks: [],
  theme: 'dark',
});

/** Replaces the page's stored state and starts the page again, as a restart would. */
async function restartWith(items) {
  const { driver } = app;
  await driver.executeScript(
    `localStorage.clear();
     for (const [key, state] of Object.entries(arguments[0])) localStorage.setItem(key, JSON.stringify({ state, version: 0 }));`,
    items,
  );
  await driver.get(START_URL);
  await driver.wait(async () => driver.executeScript("return !!document.querySelector('.inspiration-page textarea')"), PATIENCE_MS);
}

const js = (script, ...args) => app.driver.executeScript(script, ...args);

/** Waits until `script` run in the page gives a truthy value, which it returns. */
const waitFor = (script, message, timeout = PATIENCE_MS, ...args) => waitUntil(message, () => js(script, ...args), timeout);

async function typeAndSend(text) {
  const area = await app.driver.findElement(By.css('.inspiration-page textarea'));
  await area.sendKeys(text);
  await area.sendKeys(Key.ENTER);
}

const READ_MESSAGES = `return [...document.querySelectorAll('.inspiration-messages > .chat-message')].map((m) => ({
  role: m.classList.contains('chat-message-user') ? 'user' : 'assistant',
  text: (m.querySelector('.chat-markdown, .chat-user-bubble') || m).textContent,
}));`;

// Lets four display frames pass and counts the frames anything else in the page asked for
// meanwhile: a running frame loop asks for one every frame, a stopped one for none.
const OTHER_FRAME_REQUESTS = `const done = arguments[arguments.length - 1];
  const real = window.requestAnimationFrame;
  let others = 0;
  let mine = 0;
  window.requestAnimationFrame = function (cb) { others++; return real.call(window, cb); };
  const step = () => {
    if (++mine < 4) return real.call(window, step);
    window.requestAnimationFrame = real;
    done(others);
  };
  real.call(window, step);`;

const storedSessions = async () => {
  const text = await js("return localStorage.getItem('my-app-chat-history')");
  return text ? JSON.parse(text).state.sessions : [];
};

/** Waits until no reply is being fetched (the send button is back). */
const idle = () => waitFor("return !!document.querySelector('.inspiration-send-button') && !document.querySelector('.inspiration-stop-button')", 'the reply did not end');

test('the home view: hero, categories and chips in both languages, the WebGL sky and the energy star', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  const home = await js(`return {
    eyebrow: document.querySelector('.inspiration-eyebrow').textContent,
    heading: document.querySelector('.inspiration-heading').textContent,
    line: document.querySelector('.inspiration-line').textContent,
    categories: [...document.querySelectorAll('.inspiration-category')].map((b) => b.textContent),
    chips: [...document.querySelectorAll('.inspiration-chip')].map((b) => b.textContent),
    placeholder: document.querySelector('textarea').placeholder,
    model: document.querySelector('.inspiration-model-select').value,
    send: document.querySelector('.inspiration-send-button').title,
    sendDisabled: document.querySelector('.inspiration-send-button').disabled,
    hint: document.querySelector('.support-star-hint')?.textContent,
    star: document.querySelector('.support-star')?.getAttribute('aria-label'),
  }`);
  assert.deepEqual(home, {
    eyebrow: 'QUORVEL',
    heading: '灵感，从这里开始',
    line: '你的智能内容创作伙伴',
    categories: ['✦内容创作', '▤信息整理', '◈创意灵感'],
    chips: ['公众号文章', '爆款标题', '内容润色', '选题策划'],
    placeholder: '今天想创作什么？输入主题、粘贴素材或直接提问',
    model: 'custom::mock-model',
    send: '发送 · 使用 AI 大模型',
    sendDisabled: true,
    hint: '✦留意从远处飞来的能量星，点击它会有惊喜×',
    star: '发现一颗能量星，打开随机打赏页',
  });
  // The star field is drawn with WebGL, one frame after another.
  await waitFor("return !!document.querySelector('.deep-space-background canvas')", 'no WebGL canvas');
  assert.equal(await js("return document.querySelector('.deep-space-background canvas').getContext('webgl2').isContextLost()"), false);
  assert.ok((await app.driver.executeAsyncScript(OTHER_FRAME_REQUESTS)) >= 2, 'the frame loop does not run');
  // The canvas draws the vignette itself and the CSS one stands down, over one canvas only.
  const sky = `const sky = document.querySelector('.deep-space-background');
    const canvases = sky.querySelectorAll('canvas');
    const star = () => document.querySelector('.support-star-layer').getAnimations({ subtree: true }).filter((a) => a.animationName === 'support-star-pulse')[0];`;
  assert.deepEqual(await js(`${sky} return { canvases: canvases.length, vignette: getComputedStyle(sky, '::after').display }`), { canvases: 1, vignette: 'none' });
  // Where the sky was found slow (its canvas then has no multisampling), the star's CSS
  // animations are held and move on only with the sky's drawings.
  if (!(await js(`${sky} return canvases[0].getContext('webgl2').getContextAttributes().antialias`))) {
    const first = await js(`${sky} const a = star(); return { state: a.playState, at: a.currentTime }`);
    assert.equal(first.state, 'paused');
    await waitFor(`${sky} return star().currentTime > ${first.at}`, 'the held pulse does not move on');
  }

  await app.driver.findElement(By.css('.inspiration-category:nth-child(2)')).click();
  await app.driver.findElement(By.xpath("//button[contains(@class,'inspiration-chip')][.='改写成卡片']")).click();
  assert.equal(await js("return document.querySelector('textarea').value"), '改写成卡片');
  assert.equal(await js("return document.querySelector('.inspiration-send-button').disabled"), false);

  await app.driver.findElement(By.css('button[aria-label="Switch to English"]')).click();
  await waitFor("return document.querySelector('.inspiration-heading').textContent === 'Start with an idea'", 'no English heading');
  const english = await js(`return {
    categories: [...document.querySelectorAll('.inspiration-category')].map((b) => b.textContent),
    chips: [...document.querySelectorAll('.inspiration-chip')].map((b) => b.textContent),
    line: document.querySelector('.inspiration-line').textContent,
    send: document.querySelector('.inspiration-send-button').title,
    history: document.querySelector('.inspiration-page-actions button').title,
  }`);
  assert.deepEqual(english, {
    categories: ['✦Writing', '▤Organize', '◈Ideation'],
    chips: ['Summarize', 'Build an outline', 'Turn into cards', 'Create action items'],
    line: 'Your intelligent publishing partner',
    send: 'Send · Uses an AI model',
    history: 'History',
  });
  await app.driver.findElement(By.css('button[aria-label="切换到中文"]')).click();

  // The hint's close button hides it; the star stays.
  await app.driver.findElement(By.css('.support-star-hint-close')).click();
  assert.equal(await js("return !!document.querySelector('.support-star-hint') + ':' + !!document.querySelector('.support-star')"), 'false:true');
});

test('where the host says drawing runs on the processor, the sky opens one canvas, without multisampling', async () => {
  const flag = await js('return window.__QUORVEL_HOST__.drawsOnProcessor');
  assert.equal(typeof flag, 'boolean');
  // The sky is built afresh on coming back to the home view; its contexts are counted meanwhile.
  await openArticleScreen(app);
  await waitFor("return !document.querySelector('.deep-space-background canvas')", 'the sky is still there');
  await js(`window.__skyContexts = [];
    const open = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, options) {
      if (kind === 'webgl2') window.__skyContexts.push(!!(options && options.antialias));
      return open.call(this, kind, options);
    };`);
  await app.driver.findElement(By.xpath("//nav//button[contains(., '灵感')]")).click();
  await waitFor("return !!document.querySelector('.deep-space-background canvas')", 'no WebGL canvas');
  const opened = await js('return window.__skyContexts');
  const shown = await js("return document.querySelector('.deep-space-background canvas').getContext('webgl2').getContextAttributes().antialias");
  if (flag) {
    assert.deepEqual(opened, [false]);
    assert.equal(shown, false);
  } else {
    // Elsewhere the scene times its first drawing; a slow one moves to a plain canvas.
    assert.equal(opened[0], true);
  }
});

test('a streamed reply from an OpenAI-compatible server: Markdown, a think block, copy and redo, then the backdrop is released', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  let release;
  const held = new Promise((r) => (release = r));
  const reply =
    '<think>先想想表格怎么排</think>## 三种写法\n\n**加粗**与`代码`。\n\n| 写法 | 长度 |\n|---|---|\n| 短句 | 12 |\n\n```js\nconst title = "灵感";\n```\n\n- 第一\n- 第二';
  openaiReply = async (_req, _record, res) => {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.write(`data: ${JSON.stringify({ choices: [{ delta: { content: reply.slice(0, 8) } }] })}\n\n`);
    await held;
    await writeSseTail(res, reply.slice(8));
  };
  const writeSseTail = async (res, text) => {
    for (let i = 0; i < text.length; i += 9) {
      res.write(`data: ${JSON.stringify({ choices: [{ delta: { content: text.slice(i, i + 9) } }] })}\n\n`);
      await sleep(3);
    }
    res.write('data: [DONE]\n\n');
    res.end();
  };
  // Keep the sky's canvas to look at it after it has left the page.
  await waitFor("return !!document.querySelector('.deep-space-background canvas')", 'no WebGL canvas');
  await js("window.__sky = document.querySelector('.deep-space-background canvas');");
  const before = openai.requests.length;

  await typeAndSend('给我三种标题写法');
  // While the model thinks, its box is open with the caret.
  await waitFor("return document.querySelector('.chat-thinking-head')?.textContent === '🤔 思考中... ▼'", 'no open think box');
  assert.equal(await js("return !!document.querySelector('.chat-thinking-body .blink')"), true);
  assert.equal(await js("return document.querySelector('textarea').disabled"), true);
  release();
  await idle();

  const request = openai.requests[before];
  assert.equal(request.url, '/v1/chat/completions');
  assert.equal(request.json.model, 'mock-model');
  assert.equal(request.json.stream, true);
  assert.deepEqual(request.json.messages, [
    { role: 'system', content: '你是一个专业的 AI 助手。\n\n请用简洁、准确的中文回答问题。' },
    { role: 'user', content: '给我三种标题写法' },
  ]);

  const shown = await js(`const md = document.querySelector('.chat-message-assistant .chat-markdown');
    return {
      h2: md.querySelector('h2')?.textContent,
      strong: md.querySelector('strong')?.textContent,
      code: md.querySelector('p code')?.textContent,
      cells: [...md.querySelectorAll('table th, table td')].map((c) => c.textContent),
      pre: md.querySelector('pre code')?.textContent,
      items: [...md.querySelectorAll('li')].map((l) => l.textContent),
      think: document.querySelector('.chat-thinking-head').textContent,
      thinkBody: !!document.querySelector('.chat-thinking-body'),
      caret: md.textContent.includes('▌'),
      actions: [...document.querySelectorAll('.chat-response-actions button')].map((b) => b.title),
    }`);
  assert.deepEqual(shown, {
    h2: '三种写法',
    strong: '加粗',
    code: '代码',
    cells: ['写法', '长度', '短句', '12'],
    pre: 'const title = "灵感";\n',
    items: ['第一', '第二'],
    think: '💭 思考过程 ▼',
    thinkBody: false,
    caret: false,
    actions: ['复制', '重新生成'],
  });
  await app.driver.findElement(By.css('.chat-thinking-head')).click();
  assert.equal(await js("return document.querySelector('.chat-thinking-body').textContent"), '先想想表格怎么排');

  // The backdrop went with the home view: its canvas is out of the page, its context lost,
  // and no frame is asked for any more.
  const released = await js(`return { connected: window.__sky.isConnected,
    lost: window.__sky.getContext('webgl2').isContextLost(), home: !!document.querySelector('.inspiration-home') }`);
  assert.deepEqual(released, { connected: false, lost: true, home: false });
  assert.equal(await app.driver.executeAsyncScript(OTHER_FRAME_REQUESTS), 0);

  // Copy: the visible reply, without the think block, reaches the system clipboard.
  await app.driver.findElement(By.css('.chat-copy-button')).click();
  await waitFor("return document.querySelector('.chat-copy-button').textContent === '✓已复制'", 'no copied state');
  const clip = execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'UTF8_STRING'], { encoding: 'utf8', timeout: 5000 });
  assert.equal(clip, reply.slice(reply.indexOf('</think>') + 8));
  await waitFor("return document.querySelector('.chat-copy-button').textContent === '□复制'", 'the copied state stayed');

  // Saved once, then redo sends the same prompt again and replaces the reply in place.
  let sessions = await storedSessions();
  assert.equal(sessions.length, 1);
  const id = sessions[0].id;
  openaiReply = async (_req, _record, res) => writeSse(res, '重新生成的回答');
  await app.driver.findElement(By.css('.chat-response-actions .ai-action-button')).click();
  await idle();
  await waitFor("return document.body.textContent.includes('重新生成的回答')", 'no redone reply');
  assert.deepEqual(await js(READ_MESSAGES), [
    { role: 'user', text: '给我三种标题写法' },
    { role: 'assistant', text: '重新生成的回答' },
  ]);
  assert.deepEqual(openai.requests.at(-1).json.messages.slice(1), [{ role: 'user', content: '给我三种标题写法' }]);
  sessions = await storedSessions();
  assert.equal(sessions.length, 1);
  assert.equal(sessions[0].id, id);
  assert.deepEqual(sessions[0].messages.map((m) => m.content), ['给我三种标题写法', '重新生成的回答']);
});

test('a long reply is parsed in workers under the page policy and drawn as the prompt, in one piece, is', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  await js("window.__violations = []; document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.violatedDirective + ' ' + e.blockedURI));");
  // The reply is the prompt again, at full speed in small pieces: the page draws the prompt in
  // pieces parsed by the workers at once, and the reply in pieces as it streams.
  openaiReply = async (_req, record, res) => writeSse(res, record.json.messages.at(-1).content, { size: 10, pause: 0 });
  const sections = [];
  for (let n = 1; n <= 8; n++) {
    sections.push(
      `## 第 ${n} 节 &amp; 标题`,
      `第 ${n} 段有**加粗**、*斜体*、~~删除~~、\`代码\`、[链接](https://example.com/${n})、<span>行内标签</span>、&copy; &#x4e2d; 和 www.example.com 。`,
      '- 一层\n  - 二层\n    - 三层\n\n- [ ] 待办\n- [x] 已办',
      '| 左 | 中 | 右 |\n|:---|:---:|---:|\n| **甲** | `乙` | 丙 |',
      '```js\nconst a = 1 < 2 && "引号";\n```',
      '> 引用\n>\n> > 嵌套的引用\n>\n> 回到外层',
    );
  }
  const prompt = '# 长回答\n\n' + sections.join('\n\n');
  await setFieldValue(app.driver, '.inspiration-page textarea', prompt);
  await app.driver.findElement(By.css('.inspiration-send-button')).click();
  await idle();
  await waitFor("return !!document.querySelector('.chat-response-actions')", 'no actions under the reply');
  const drawn = await js(`return { prompt: document.querySelector('.chat-user-bubble').innerHTML,
    reply: document.querySelector('.chat-message-assistant .chat-markdown').innerHTML }`);
  assert.ok(drawn.prompt.includes('<table>') && drawn.prompt.includes('<blockquote>'), drawn.prompt.slice(0, 200));
  assert.equal(drawn.reply, drawn.prompt);
  assert.deepEqual(await js('return window.__violations'), []);
  // The workers are there (a worker that failed to load is ended, and the page parses alone).
  const workers = app.pids().flatMap((pid) => {
    try {
      if (!readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) return [];
      return readdirSync(`/proc/${pid}/task`).filter((task) => readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim() === 'WebCore: Worker');
    } catch {
      return [];
    }
  });
  assert.ok(workers.length > 0, 'no worker threads in the web process');
});

test('a refused request shows as an error reply that is not saved', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  openaiReply = async (_req, _record, res) => {
    res.writeHead(500, { 'content-type': 'text/plain' });
    res.end('model crashed');
  };
  await typeAndSend('你好');
  await idle();
  const messages = await js(READ_MESSAGES);
  assert.equal(messages.length, 2);
  assert.equal(messages[1].text, '错误：HTTP 500 Internal Server Error: model crashed');
  assert.deepEqual(await storedSessions(), []);
});

test('Ollama with skills, memory and knowledge: the prompt is embedded, the closest passages go into the system prompt', async () => {
  await restartWith({
    'quorvel-config': {
      llmConfig: { provider: 'ollama', baseUrl: ollama.origin, model: 'qwen-mock', embeddingModel: 'embed-mock' },
      providerConfigs: { ollama: { baseUrl: `${ollama.origin}/v1`, model: 'qwen-mock' } },
      fallbacks: [],
      theme: 'light',
    },
    'my-app-skills': { skills: [{ name: '标题术', content: '标题不超过 20 字' }, { name: '卡片术', content: '每张卡片一个观点' }] },
    'my-app-memory': { memories: [{ entityId: '__global__', entries: [{ createdAt: Date.UTC(2025, 2, 1), summary: '作者偏爱短句' }] }] },
    'my-app-kb': {
      docs: [{ id: 'kb-1', title: '排版手册' }, { id: 'kb-2', title: '选题库' }],
      chunks: [
        { docId: 'kb-1', text: '表格要有表头', vector: [1, 0, 0] },
        { docId: 'kb-1', text: '段落不宜过长', vector: [0, 1, 0] },
        { docId: 'kb-2', text: '表格适合对比', vector: [0.9, 0.1, 0] },
        { docId: 'kb-2', text: '尚未嵌入', vector: [] },
      ],
    },
  });
  ollamaChat = async (_req, _record, res) => writeNdjson(res, '本地模型的**回答**');
  const skillOptions = await js("return [...document.querySelectorAll('.inspiration-select')[0].options].map((o) => o.textContent)");
  assert.deepEqual(skillOptions, ['✦ 全部 Skill', '✦ 不使用 Skill', '标题术', '卡片术']);
  const kbOptions = await js("return [...document.querySelectorAll('.inspiration-select')[1].options].map((o) => o.value + '=' + o.textContent)");
  assert.deepEqual(kbOptions, ['__all__=▣ 全部知识库', '__none__=▣ 不使用知识库', 'kb-1=排版手册', 'kb-2=选题库']);
  // One skill only.
  await js(`const s = document.querySelectorAll('.inspiration-select')[0];
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, '卡片术');
    s.dispatchEvent(new Event('change', { bubbles: true }));`);
  const before = ollama.requests.length;
  await typeAndSend('表格怎么做');
  await idle();
  await waitFor("return document.querySelector('.chat-message-assistant strong')?.textContent === '回答'", 'no Ollama reply');

  const [embed, chat] = ollama.requests.slice(before);
  assert.equal(embed.url, '/api/embed');
  assert.deepEqual(embed.json, { model: 'embed-mock', input: '表格怎么做' });
  assert.equal(chat.url, '/api/chat');
  assert.equal(chat.json.model, 'qwen-mock');
  assert.equal(chat.json.stream, true);
  const system = chat.json.messages[0];
  assert.equal(system.role, 'system');
  assert.ok(system.content.startsWith('你是一个专业的 AI 助手。\n\n---\n## 参考技能库\n\n### 卡片术\n\n每张卡片一个观点'), system.content);
  assert.ok(!system.content.includes('标题术'));
  assert.match(system.content, /## 历史记忆\n\n- \[[^\]]+\] 作者偏爱短句/);
  assert.ok(system.content.includes('## 相关知识库内容\n\n[1] 表格要有表头\n\n[2] 表格适合对比\n\n[3] 段落不宜过长'), system.content);
  assert.ok(system.content.endsWith('\n\n请用简洁、准确的中文回答问题。'));
  assert.deepEqual(chat.json.messages.slice(1), [{ role: 'user', content: '表格怎么做' }]);

  // No knowledge chosen: no embedding request.
  await js(`const s = document.querySelectorAll('.inspiration-select')[1];
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, '__none__');
    s.dispatchEvent(new Event('change', { bubbles: true }));`);
  const count = ollama.requests.length;
  await typeAndSend('第二个问题');
  await idle();
  assert.deepEqual(ollama.requests.slice(count).map((r) => r.url), ['/api/chat']);
});

test('the history: saved after each reply, reopened from the panel and continued in place; new chat', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  openaiReply = async (_req, record, res) => writeSse(res, '答：' + record.json.messages.at(-1).content);
  await typeAndSend('第一段对话');
  await idle();
  await app.driver.findElement(By.css('button[title="新对话"]')).click();
  await waitFor("return !!document.querySelector('.inspiration-home')", 'new chat did not show the home view');
  await typeAndSend('第二段对话');
  await idle();
  let sessions = await storedSessions();
  assert.deepEqual(sessions.map((s) => s.title), ['第二段对话', '第一段对话']);

  await app.driver.findElement(By.css('button[title="历史"]')).click();
  const rows = await js("return [...document.querySelectorAll('.inspiration-history-row-title')].map((r) => r.textContent)");
  assert.deepEqual(rows, ['第二段对话...', '第一段对话...']);
  await app.driver.findElement(By.css('.inspiration-history-row:nth-of-type(2)')).click();
  await waitFor("return !document.querySelector('.inspiration-history-panel')", 'the panel stayed open');
  assert.deepEqual(await js(READ_MESSAGES), [
    { role: 'user', text: '第一段对话' },
    { role: 'assistant', text: '答：第一段对话' },
  ]);
  await typeAndSend('接着聊');
  await idle();
  sessions = await storedSessions();
  assert.equal(sessions.length, 2);
  // Continued in place: still second, its title follows the latest prompt, the row its first message.
  assert.equal(sessions[1].title, '接着聊');
  assert.deepEqual(sessions[1].messages.map((m) => m.content), ['第一段对话', '答：第一段对话', '接着聊', '答：接着聊']);
  assert.ok(sessions[1].updatedAt >= sessions[0].updatedAt);
});

test('stop, then send at once: the abandoned stream never reaches the new reply or the history', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  let first = true;
  let firstEnded = false;
  openaiReply = async (_req, _record, res) => {
    if (!first) return writeSse(res, '第二个回答');
    first = false;
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.write(`data: ${JSON.stringify({ choices: [{ delta: { content: '旧回答开头' } }] })}\n\n`);
    // Keeps talking after the user stopped it.
    for (let i = 0; i < 40 && !res.destroyed; i++) {
      await sleep(50);
      res.write(`data: ${JSON.stringify({ choices: [{ delta: { content: '迟到' } }] })}\n\n`);
    }
    res.end();
    firstEnded = true;
  };
  await typeAndSend('第一问');
  await waitFor("return document.querySelector('.inspiration-messages')?.textContent.includes('旧回答开头')", 'no streamed start');
  await app.driver.findElement(By.css('.inspiration-stop-button')).click();
  await typeAndSend('第二问');
  await idle();
  // The first stream may still be writing: look once it has stopped.
  await waitUntil('the end of the first stream', () => firstEnded);
  const messages = await js(READ_MESSAGES);
  assert.deepEqual(messages.map((m) => m.role), ['user', 'assistant', 'user', 'assistant']);
  assert.equal(messages[2].text, '第二问');
  assert.equal(messages[3].text, '第二个回答');
  assert.ok(messages[1].text.startsWith('旧回答开头'), messages[1].text);
  const sessions = await storedSessions();
  assert.equal(sessions.length, 1);
  const saved = sessions[0].messages.map((m) => m.content);
  assert.equal(saved.length, 4);
  assert.equal(saved[3], '第二个回答');
  assert.equal(saved[1], messages[1].text);
});

test('reduced motion draws one still frame; without WebGL the CSS sky, the star and the hint stay', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  const remountHome = async () => {
    await app.driver.findElement(By.css('nav button:nth-child(3)')).click();
    await app.driver.findElement(By.css('nav button:nth-child(1)')).click();
    await waitFor("return !!document.querySelector('.inspiration-home')", 'no home view');
  };
  await js(`window.__errors = [];
    window.addEventListener('error', (e) => window.__errors.push(String(e.message)));
    window.addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));
    const real = window.matchMedia.bind(window);
    window.matchMedia = (q) => q.includes('reduced-motion') ? { matches: true, media: q, addEventListener() {}, removeEventListener() {} } : real(q);`);
  await remountHome();
  await waitFor("return !!document.querySelector('.deep-space-background canvas')", 'no canvas with reduced motion');
  const still = await js(`const star = document.querySelector('.support-star');
    const layer = star.parentElement.getBoundingClientRect();
    const box = star.getBoundingClientRect();
    return { animation: getComputedStyle(star).animationName,
             top: Math.round(((box.top + box.height / 2 - layer.top) / layer.height) * 100),
             left: Math.round(((box.left + box.width / 2 - layer.left) / layer.width) * 100) };`);
  assert.deepEqual(still, { animation: 'none', top: 22, left: 78 });
  // One still frame: no frame loop asks for more.
  assert.equal(await app.driver.executeAsyncScript(OTHER_FRAME_REQUESTS), 0);

  await js(`const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/.test(kind) ? null : get.call(this, kind, ...rest);
    };`);
  await remountHome();
  await afterFrames(app.driver);
  const fallback = await js(`return {
    canvas: !!document.querySelector('.deep-space-background canvas'),
    sky: getComputedStyle(document.querySelector('.deep-space-background')).backgroundImage.includes('gradient'),
    star: !!document.querySelector('.support-star'),
    hint: !!document.querySelector('.support-star-hint'),
    heading: document.querySelector('.inspiration-heading').textContent,
    errors: window.__errors };`);
  assert.deepEqual(fallback, { canvas: false, sky: true, star: true, hint: true, heading: '灵感，从这里开始', errors: [] });
  await app.driver.get(START_URL);
});

test('the sky draws nothing while the window is hidden, and draws again once it is shown', async () => {
  await restartWith({ 'quorvel-config': customConfig() });
  // Counts the star field's drawings (one per frame) of the sky built from here on.
  await js(`window.__skyDraws = 0;
    const draw = WebGL2RenderingContext.prototype.drawArrays;
    WebGL2RenderingContext.prototype.drawArrays = function (mode, first, count) {
      if (mode === this.POINTS) window.__skyDraws++;
      return draw.call(this, mode, first, count);
    };
    window.__ticks = 0;
    setInterval(() => window.__ticks++, 50);`);
  await app.driver.findElement(By.css('nav button:nth-child(3)')).click();
  await app.driver.findElement(By.css('nav button:nth-child(1)')).click();
  await waitFor('return window.__skyDraws >= 3', 'the sky does not draw', 30000);

  const [main] = windowsOf(app.pids()).filter((id) => /"Quorvel"/.test(execFileSync('xprop', ['-id', id, 'WM_NAME'], { encoding: 'utf8' })));
  assert.ok(main, 'no main window');
  execFileSync('xdotool', ['windowunmap', '--sync', main]);
  try {
    await waitFor("return document.visibilityState === 'hidden'", 'the page was not told it is hidden');
    const hidden = await js('return [window.__skyDraws, window.__ticks]');
    // The page's own timers go on meanwhile (a hidden page's only about once a second): three
    // of them pass without a drawing.
    await waitFor(`return window.__ticks >= ${hidden[1] + 3}`, 'the page timers stopped', 30000);
    assert.equal(await js('return window.__skyDraws'), hidden[0], 'the sky drew while hidden');
  } finally {
    execFileSync('xdotool', ['windowmap', '--sync', main]);
  }
  await waitFor("return document.visibilityState === 'visible'", 'the page was not told it is shown');
  const shown = await js('return window.__skyDraws');
  await waitFor(`return window.__skyDraws >= ${shown + 3}`, 'the sky does not draw again', 30000);
});
