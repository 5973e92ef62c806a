// Prints figures of the inspiration screen in the real program (not a test: nothing here
// asserts a time).
//   scripts/with-services node host/tests/e2e/inspiration_perf.mjs
// with QUORVEL_AUTOMATION_BINARY (and QUORVEL_PRODUCT_BINARY) set by hand.
//  - frames per second of the home view's backdrop under Xvfb
//  - resident memory of the web process with the home view open, after a short first reply
//    (the backdrop released) and after the long reply
//  - a 50 KB Markdown reply (REPLY_KB=200 for another size) streamed by a mock server in
//    10-byte pieces at full speed: the longest main-thread stall while streaming (a timer-gap
//    probe: the longest time between two zero-delay timers), and the time from the server's
//    last piece to the final bubble
//  - with PAINT set, what a frame of the finished conversation costs after a scroll or an
//    added block (style, layout, paint and layer commit together)
import { readFileSync } from 'node:fs';
import { mockServer, startApp, makeProfile, By, Key, START_URL, sleep } from './harness.mjs';

function markdownReply(bytes) {
  const parts = ['<think>先列提纲，再展开。</think># 五十千字节的回答\n'];
  let n = 0;
  while (Buffer.byteLength(parts.join('\n\n')) < bytes) {
    n++;
    parts.push(`## 第 ${n} 节`);
    parts.push(`这是第 ${n} 段，含有**加粗**、*斜体*、\`行内代码\`和[链接](https://example.com/${n})。流式回复逐段出现，界面应当保持流畅。`);
    parts.push('- 要点一\n- 要点二\n- 要点三');
    if (n % 5 === 0) parts.push('| 列一 | 列二 |\n|---|---|\n| 甲 | 乙 |');
    if (n % 7 === 0) parts.push('```js\nconst section = ' + n + ';\nconsole.log(section);\n```');
  }
  return parts.join('\n\n');
}

function webProcessRss(app) {
  let total = 0;
  for (const pid of app.pids()) {
    let comm = '';
    try {
      comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    if (!comm.startsWith('WebKitWebProces')) continue;
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
  }
  return (total / 1024).toFixed(1) + ' MiB';
}

const replyKb = Number(process.env.REPLY_KB ?? 50);
const reply = markdownReply(replyKb * 1024);
const bytes = Buffer.from(reply, 'utf8');
let lastPieceAt = 0;
const server = await mockServer(async (_req, record, res) => {
  if (record.json?.messages?.at(-1)?.content === '你好') {
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.end(`data: ${JSON.stringify({ choices: [{ delta: { content: '你好！' } }] })}\n\ndata: [DONE]\n\n`);
    return;
  }
  res.writeHead(200, { 'content-type': 'text/event-stream' });
  // 10-byte pieces, cut at character borders so each piece is whole UTF-8.
  let i = 0;
  while (i < bytes.length) {
    let end = Math.min(i + 10, bytes.length);
    while (end < bytes.length && (bytes[end] & 0xc0) === 0x80) end++;
    const piece = bytes.subarray(i, end).toString('utf8');
    i = end;
    if (!res.write(`data: ${JSON.stringify({ choices: [{ delta: { content: piece } }] })}\n\n`)) {
      await new Promise((r) => res.once('drain', r));
    }
  }
  lastPieceAt = Date.now();
  res.write('data: [DONE]\n\n');
  res.end();
});

const profile = makeProfile();
const app = await startApp(profile);
try {
  const { driver } = app;
  await driver.executeScript(
    `localStorage.setItem('quorvel-config', JSON.stringify({ state: {
       llmConfig: { provider: 'custom', baseUrl: arguments[0], model: 'mock-model' },
       providerConfigs: { custom: { baseUrl: arguments[0], model: 'mock-model' } }, fallbacks: [], theme: 'dark' }, version: 0 }));`,
    `${server.origin}/v1`,
  );
  await driver.get(START_URL);
  await driver.wait(async () => driver.executeScript("return !!document.querySelector('.deep-space-background canvas')"), 60000);
  await sleep(2000);
  const fps = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    let n = 0; const t0 = performance.now();
    const tick = () => { n++; if (performance.now() - t0 < 5000) requestAnimationFrame(tick); else done(n / ((performance.now() - t0) / 1000)); };
    requestAnimationFrame(tick);`);
  console.log(`home view backdrop: ${fps.toFixed(1)} frames per second (5 s under Xvfb, software WebGL)`);
  await sleep(3000);
  console.log(`web process resident memory, home view open: ${webProcessRss(app)}`);

  // The first message replaces the home view: the backdrop is released.
  const area0 = await driver.findElement(By.css('.inspiration-page textarea'));
  await area0.sendKeys('你好');
  await area0.sendKeys(Key.ENTER);
  await driver.wait(async () => driver.executeScript("return !!document.querySelector('.chat-response-actions')"), 120000);
  await sleep(5000);
  const gone = await driver.executeScript("return !document.querySelector('canvas') && !document.querySelector('.inspiration-home')");
  console.log(`web process resident memory, 5 s after a short first reply (backdrop gone: ${gone}): ${webProcessRss(app)}`);

  await driver.executeScript(`window.__probe = { maxGap: 0, running: true, final: 0, gaps: [], first: 0 };
    // The long reply is the second exchange: messages 3 and 4.
    const replies = () => document.querySelectorAll('.inspiration-messages > .chat-message-assistant');
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      if (now - last > 50) window.__probe.gaps.push([Math.round(Date.now() - (now - last)), Math.round(now - last)]);
      if (!window.__probe.first && replies().length >= 2) window.__probe.first = Date.now();
      window.__probe.maxGap = Math.max(window.__probe.maxGap, now - last);
      last = now;
      if (window.__probe.running) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    // With GAPS set, each drawing of the long reply: when, and how much of it is on screen.
    window.__probe.draws = arguments[0] ? [] : null;
    new MutationObserver((_, observer) => {
      const all = replies();
      if (window.__probe.draws && all.length >= 2) window.__probe.draws.push([Date.now(), all[1].querySelector('.chat-markdown')?.textContent.length ?? 0]);
      if (all.length >= 2 && all[1].querySelector('.chat-response-actions')) { window.__probe.final = Date.now(); observer.disconnect(); }
    }).observe(document.body, { childList: true, subtree: true });`, !!process.env.GAPS);
  const area = await driver.findElement(By.css('.inspiration-page textarea'));
  await area.sendKeys('写一篇长文');
  const sentAt = Date.now();
  await area.sendKeys(Key.ENTER);
  await driver.wait(async () => driver.executeScript('return window.__probe.final > 0'), 120000);
  const probe = await driver.executeScript('window.__probe.running = false; return window.__probe;');
  const shown = await driver.executeScript("return document.querySelectorAll('.chat-message-assistant .chat-markdown')[1].textContent.length");
  console.log(`${replyKb} KB reply (${bytes.length} bytes, ${Math.ceil(bytes.length / 10)} pieces of about 10 bytes, ${shown} characters shown):`);
  console.log(`  send to final bubble: ${probe.final - sentAt} ms`);
  console.log(`  longest main-thread stall while streaming (timer-gap probe): ${probe.maxGap.toFixed(0)} ms`);
  console.log(`  server's last piece to final bubble: ${probe.final - lastPieceAt} ms`);
  if (process.env.GAPS) console.log('  first bubble at', probe.first - sentAt, 'last piece at', lastPieceAt - sentAt, 'gaps over 50 ms [start after send, length]:', JSON.stringify(probe.gaps.map(([t, g]) => [t - sentAt, g])));
  if (process.env.GAPS) console.log('  drawings of the reply [time after send, characters shown]:', JSON.stringify(probe.draws.map(([t, n]) => [t - sentAt, n])));
  if (process.env.PAINT) {
    // The cost of drawing the finished conversation, apart from the stream: for each kind of
    // change, the median of 15 frames of the time from the frame's start (a frame callback)
    // to the first task after it (a message posted from that callback), which is the frame's
    // style, layout, paint and layer commit while nothing else waits in the queue.
    const figures = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const list = document.querySelector('.inspiration-messages');
      const page = document.querySelectorAll('.inspiration-messages > .chat-message-assistant .chat-markdown')[1];
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => {
        const start = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now() - start);
        channel.port2.postMessage(0);
      }));
      const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
      const paragraph = (i) => { const p = document.createElement('p'); p.textContent = '这是新的一段，含有一些文字。'.repeat(8) + i; return p; };
      const changes = [
        ['nothing changed', () => {}],
        ['scrolled by 1 px', (i) => { list.scrollTop = list.scrollHeight - list.clientHeight - (i % 2); }],
        ['scrolled by one view', (i) => { list.scrollTop = list.scrollHeight - list.clientHeight - (i % 2) * list.clientHeight; }],
        ['one character added to the last block', () => page.lastElementChild.append('字')],
        ['20 paragraphs added, bottom followed', (i) => { for (let k = 0; k < 20; k++) page.append(paragraph(i * 20 + k)); list.scrollTop = list.scrollHeight; }],
      ];
      const out = [];
      for (const [name, change] of changes) {
        list.scrollTop = list.scrollHeight;
        const times = [];
        for (let i = 0; i < 15; i++) { await frame(); change(i); times.push(await frame()); }
        out.push([name, median(times)]);
      }
      done(out);`);
    console.log('  frame cost of the finished conversation (median of 15 frames):');
    for (const [name, ms] of figures) console.log(`    ${name}: ${ms.toFixed(1)} ms`);
  }
  await sleep(5000);
  console.log(`web process resident memory, 5 s after the ${replyKb} KB reply: ${webProcessRss(app)}`);
} finally {
  await app.stop();
  profile.remove();
  await server.close();
}
