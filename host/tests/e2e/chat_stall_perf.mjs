// Prints how the chat holds up against texts that stall the Markdown parser, and how ordinary
// long Markdown fares beside them (not a test: nothing here asserts a time).
//   scripts/with-services node host/tests/e2e/chat_stall_perf.mjs
// with QUORVEL_AUTOMATION_BINARY set by hand; QUORVEL_COMPARE_BINARY names another build to
// measure the same way, STALL_CASES picks cases by name, STALL_CAP_S how long to wait for each
// state (200 s) and STALL_RUNS how many times to run each case (1). STALL_LOAD=N runs the program
// on one CPU (STALL_CPU, default 0) beside N busy loops on that CPU, as on a small machine busy
// with other work.
// A stalling case gives the time from pressing send until the stalling text is on screen, the
// time from the last byte of the ordinary reply that follows until it is drawn as Markdown, and
// the longest gap between two animation frames from send until then (a requestAnimationFrame
// loop in the page). An ordinary case gives how its long text was drawn (as Markdown, or as its
// text first) and when: a reply from its last byte, a pasted message from pressing send.
import { spawn } from 'node:child_process';
import { BINARY, makeProfile, mockServer, startApp, sleep } from './harness.mjs';
import {
  FRAME_PROBE,
  killProgram,
  mockModelConfig,
  openChatWith,
  ordinaryList,
  ordinaryReply,
  ordinaryTable,
  pasteText,
  plainWords,
  stallingMarkdown,
} from './chat_large_helpers.mjs';
import { writeSse } from './inspiration_mocks.mjs';

// A case: what is pasted, what the model answers it with (null: the ordinary reply), and whether
// the long text is ordinary Markdown. A case with a stalling reply asks again for the ordinary one.
const CASES = [
  ['paste-brackets-99K', stallingMarkdown.brackets, null],
  ['paste-emphasis-99K', stallingMarkdown.emphasis, null],
  ['paste-quotes-99K', stallingMarkdown.quotes, null],
  ['reply-emphasis-99K', '写点什么', stallingMarkdown.emphasis],
  ['reply-brackets-99K', '写点什么', stallingMarkdown.brackets],
  ['paste-quotes-3999', '>'.repeat(3999), null],
  ['paste-ordered-3999', '1. '.repeat(1333), null],
  // Ordinary text of the stalling pastes' size, for comparison.
  ['paste-words-99K', plainWords(99_000), null],
  // Ordinary Markdown as long as a message gets, which must be drawn as Markdown however slow the machine.
  ['reply-table-99K', '写点什么', ordinaryTable(99_000), 'ordinary'],
  ['reply-list-99K', '写点什么', ordinaryList(99_000), 'ordinary'],
  ['paste-table-99K', ordinaryTable(99_000), null, 'ordinary'],
];
const picked = process.env.STALL_CASES?.split(',');
const capMs = Number(process.env.STALL_CAP_S ?? 200) * 1000;
const runs = Number(process.env.STALL_RUNS ?? 1);
const load = Number(process.env.STALL_LOAD ?? 0);
const cpu = process.env.STALL_CPU ?? '0';

let reply = '';
let repliedAt = 0;
const server = await mockServer(async (_req, _record, res) => {
  const text = reply;
  await writeSse(res, text, { size: text.length > 10_000 ? 1500 : 40 });
  repliedAt = Date.now();
});

// The last user bubble holds something; the last reply is complete (its actions are there).
const MESSAGE_SHOWN = "const b = [...document.querySelectorAll('.chat-user-bubble')].at(-1); return !!b && b.childElementCount > 0";
const REPLY_SHOWN = "const r = [...document.querySelectorAll('.chat-message-assistant')].at(-1); return !!r && !!r.querySelector('.chat-response-actions') && r.querySelector('.chat-markdown').childElementCount > 0";
const ORDINARY_DRAWN = "const r = [...document.querySelectorAll('.chat-message-assistant')].at(-1); return !!r?.querySelector('.chat-response-actions') && r.querySelector('.chat-markdown h2')?.textContent === arguments[0]";
// The long text of an ordinary case, in the last reply or the last user bubble: drawn as its
// text, or as Markdown (a table or a list and no text drawn as text).
const LONG_TEXT = (where) => `const b = [...document.querySelectorAll('${where}')].at(-1);
  const whole = '${where}'.includes('assistant') ? !!b?.querySelector('.chat-response-actions') : true;
  if (!b || !whole) return null;
  if (b.querySelector('.chat-long-text')) return 'text';
  return b.querySelector('table, ul') ? 'markdown' : null;`;

async function measure(binary, prompt, longReply, ordinary) {
  const profile = makeProfile();
  const app = await startApp(profile, { binary, ...(load > 0 && { cpus: cpu }) });
  let result = {};
  let held = false;
  try {
    const { driver } = app;
    // The page may be held for longer than a script may wait: each look is bounded, and a page
    // that never answers counts as not there.
    const look = (script, ...args) =>
      Promise.race([driver.executeScript(script, ...args), sleep(capMs).then(() => null)]);
    // Looks at `states` (name to script) every 50 ms until each holds, and gives when each first held.
    const times = async (states, ...args) => {
      const seen = {};
      const from = Date.now();
      while (Date.now() - from < capMs && Object.keys(seen).length < Object.keys(states).length) {
        for (const [name, script] of Object.entries(states)) if (!(name in seen) && (await look(script, ...args))) seen[name] = Date.now();
        await sleep(50);
      }
      if (Object.keys(seen).length < Object.keys(states).length) held = true;
      return seen;
    };
    await openChatWith(driver, mockModelConfig(server.origin));
    reply = longReply ?? ordinaryReply(1);
    repliedAt = 0;
    await pasteText(driver, prompt);
    await driver.executeScript(`${FRAME_PROBE}
      setTimeout(() => document.querySelector('.inspiration-send-button').click(), 0);`);
    const sentAt = Date.now();
    let drawnAt;
    if (ordinary) {
      // When the long text is first shown as text, if it is, and when it is drawn as Markdown.
      const script = LONG_TEXT(longReply ? '.chat-message-assistant' : '.chat-user-bubble');
      const from = Date.now();
      while (Date.now() - from < capMs && !result.markdownAt) {
        const form = await look(script);
        if (form === 'text') result.textAt ??= Date.now();
        if (form === 'markdown') result.markdownAt = Date.now();
        await sleep(50);
      }
      if (!result.markdownAt) held = true;
      const since = longReply ? repliedAt : sentAt;
      for (const key of ['textAt', 'markdownAt']) if (result[key]) result[key] = Math.max(0, result[key] - since);
      result.longest = await look('window.__frames.running = false; return window.__frames.longest');
    } else if (longReply) {
      const { shown } = await times({ shown: REPLY_SHOWN });
      result.shownMs = shown && shown - sentAt;
      if (shown) {
        reply = ordinaryReply(2);
        repliedAt = 0;
        await pasteText(driver, '再来一个');
        await driver.executeScript("document.querySelector('.inspiration-send-button').click()");
        drawnAt = (await times({ drawn: ORDINARY_DRAWN }, '第 2 个回答')).drawn;
      }
    } else {
      // The message and the reply to it are looked for side by side: either may come first.
      const { shown, drawn } = await times({ shown: MESSAGE_SHOWN, drawn: ORDINARY_DRAWN }, '第 1 个回答');
      result.shownMs = shown && shown - sentAt;
      drawnAt = drawn;
    }
    result.replyLagMs = drawnAt && repliedAt && Math.max(0, drawnAt - repliedAt);
    if (drawnAt) result.longest = await look('window.__frames.running = false; return window.__frames.longest');
  } finally {
    // A page still held would keep the driver waiting.
    if (held) killProgram(app);
    await app.stop();
    profile.remove();
  }
  return result;
}

const ms = (value, what) => (value == null ? `${what} not within ${capMs / 1000} s` : `${what} ${value} ms`);
const gap = (r) => (r.longest == null ? 'longest frame gap not measured' : `longest frame gap ${r.longest.toFixed(0)} ms`);
const builds = [['this build', BINARY]];
if (process.env.QUORVEL_COMPARE_BINARY) builds.push(['compared build', process.env.QUORVEL_COMPARE_BINARY]);
// Busy loops on the program's CPU, for as long as the cases run.
const loops = [...Array(load).keys()].map(() => spawn('taskset', ['-c', cpu, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
if (load > 0) console.log(`the program on CPU ${cpu} beside ${load} busy loop${load > 1 ? 's' : ''}`);
try {
  for (const [name, prompt, longReply, ordinary] of CASES) {
    if (picked && !picked.includes(name)) continue;
    for (let run = 1; run <= runs; run++) {
      for (const [label, binary] of builds) {
        const r = await measure(binary, prompt, longReply, ordinary);
        const which = `${name} (${label}${runs > 1 ? `, run ${run}` : ''})`;
        if (ordinary) {
          const after = longReply ? 'after its last byte' : 'after send';
          console.log(
            `${which}: ${r.textAt == null ? 'never shown as text' : `shown as text ${r.textAt} ms ${after}`}, ` +
              `${ms(r.markdownAt, `drawn as Markdown ${after}`)}, ${gap(r)}`,
          );
        } else {
          console.log(
            `${which}: ${ms(r.shownMs, longReply ? 'stalling reply on screen after send' : 'message on screen after send')}, ` +
              `${ms(r.replyLagMs, 'ordinary reply drawn after its last byte')}, ${gap(r)}`,
          );
        }
      }
    }
  }
} finally {
  for (const loop of loops) loop.kill();
  await server.close();
}
