// Prints figures for a streamed reply sent at full speed (not a test: nothing here asserts).
//   QUORVEL_AUTOMATION_BINARY=build/release/host/quorvel-automation \
//     scripts/with-services node host/tests/e2e/stream_flood.mjs [MiB, default 1024]
// A local server answers llm_stream with MiB mebibytes of server-sent-event text as fast as
// the program reads it. The page counts what arrives. Every half second the script reads the
// program's resident memory (the host process alone, not its web processes) and times one
// trivial script call to the page; at the end it prints the peaks, how long the reply took
// and whether every character arrived. Compare two builds in turn, A B A B: the machine may be
// shared and the figures noisy.
import { once } from 'node:events';
import { readFileSync, realpathSync } from 'node:fs';
import { createServer } from 'node:http';
import { startApp, makeProfile, BINARY, sleep } from './harness.mjs';

const MIB = 1 << 20;
const total = Number(process.argv[2] ?? 1024) * MIB;
const ID = 'flood001';

// One frame of a chat completion; the block repeats it to about 64 KiB.
const unit = 'data: {"choices":[{"delta":{"content":"流式回复的一段文字 stream text 😀"}}]}\n\n';
const unitBytes = Buffer.byteLength(unit);
const perBlock = Math.floor((64 * 1024) / unitBytes);
const block = Buffer.from(unit.repeat(perBlock));
const blocks = Math.ceil(total / block.length);
const expectedChars = blocks * perBlock * unit.length;

let serverDone = 0;
const server = createServer(async (req, res) => {
  for await (const _ of req); // the request body
  res.writeHead(200, { 'Content-Type': 'text/event-stream' });
  for (let i = 0; i < blocks; i++) {
    if (!res.write(block)) await once(res, 'drain');
  }
  res.end();
  serverDone = performance.now();
});
server.listen(0, '127.0.0.1');
await once(server, 'listening');
const url = `http://127.0.0.1:${server.address().port}/v1/chat/completions`;

function hostPid(app) {
  const binary = realpathSync(BINARY);
  return app.pids().find((pid) => {
    try {
      return realpathSync(`/proc/${pid}/exe`) === binary;
    } catch {
      return false;
    }
  });
}

function rssMb(pid) {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return m ? Number(m[1]) / 1024 : NaN;
}

const profile = makeProfile();
const app = await startApp(profile);
try {
  const pid = hostPid(app);
  // The page's answer time with no stream, as a baseline on this machine's current load,
  // once the page has settled after its start.
  await sleep(3000);
  const idle = [];
  for (let i = 0; i < 10; i++) {
    const asked = performance.now();
    await app.driver.executeScript('return 1;');
    idle.push(performance.now() - asked);
    await sleep(500);
  }
  idle.sort((a, b) => a - b);
  console.log(`page answer with no stream: max ${idle.at(-1).toFixed(0)} ms, median ${idle[5].toFixed(0)} ms over 10 calls`);
  const before = rssMb(pid);
  await app.driver.executeScript(
    `const host = window.__QUORVEL_HOST__;
     const f = (window.__flood = { chars: 0, events: 0, done: false, error: null });
     host.listen('llm-chunk-${ID}', (t) => { f.chars += t.length; f.events++; });
     host.listen('llm-done-${ID}', () => { f.done = true; });
     host.listen('llm-error-${ID}', (e) => { f.error = e; f.done = true; });
     host.invoke('llm_stream', { url: arguments[0], apiKey: null, body: '{"stream":true}', eventId: '${ID}', extraHeaders: null })
       .catch((e) => { f.error = String(e); f.done = true; });`,
    url,
  );
  const start = performance.now();
  const samples = [];
  console.log(`${total / MIB} MiB at full speed; host RSS before: ${before.toFixed(0)} MB`);
  console.log('    s   MiB in page   events   host RSS MB   page answer ms');
  for (;;) {
    const asked = performance.now();
    const state = await app.driver.executeScript('const f = window.__flood; return [f.chars, f.events, f.done, f.error];');
    const answer = performance.now() - asked;
    const rss = rssMb(pid);
    const t = (performance.now() - start) / 1000;
    samples.push({ t, answer, rss });
    // Characters in, shown as the share of the bytes they stand for.
    const mib = ((state[0] / expectedChars) * total) / MIB;
    console.log(`${t.toFixed(1).padStart(5)}   ${mib.toFixed(0).padStart(11)}   ${String(state[1]).padStart(6)}   ${rss.toFixed(0).padStart(11)}   ${answer.toFixed(0).padStart(14)}`);
    if (state[2]) {
      const answers = samples.map((s) => s.answer).sort((a, b) => a - b);
      console.log(
        `done after ${t.toFixed(1)} s (server finished writing at ${((serverDone - start) / 1000).toFixed(1)} s); ` +
          `${state[3] ? `ended with an error: ${state[3]}; ` : ''}characters ${state[0] === expectedChars ? 'all arrived' : `${state[0]} of ${expectedChars}`}; ` +
          `${state[1]} events`,
      );
      console.log(
        `host RSS peak ${Math.max(...samples.map((s) => s.rss)).toFixed(0)} MB (before ${before.toFixed(0)} MB); ` +
          `page answer: max ${answers.at(-1).toFixed(0)} ms, median ${answers[Math.floor(answers.length / 2)].toFixed(0)} ms over ${answers.length} calls`,
      );
      break;
    }
    await sleep(500);
  }
} finally {
  await app.stop();
  profile.remove();
  server.close();
}
