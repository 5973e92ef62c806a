// Prints how the chat holds up against texts that stall the Markdown parser (not a test: nothing
// here asserts a time).
//   scripts/with-services node host/tests/e2e/chat_stall_perf.mjs
// with QUORVEL_AUTOMATION_BINARY set by hand; QUORVEL_COMPARE_BINARY names another build to
// measure the same way, STALL_CASES picks cases by name and STALL_CAP_S how long to wait for
// each state (200 s).
// For each case: the time from pressing send until the stalling text is on screen, the time from
// the last byte of the ordinary reply that follows until it is drawn as Markdown, and the longest
// gap between two animation frames from send until then (a requestAnimationFrame loop in the page).
import { BINARY, makeProfile, mockServer, startApp, sleep } from './harness.mjs';
import { FRAME_PROBE, killProgram, mockModelConfig, openChatWith, ordinaryReply, pasteText, plainWords, stallingMarkdown } from './chat_large_helpers.mjs';
import { writeSse } from './inspiration_mocks.mjs';

// A case: what is pasted, and what the model answers it with (null: the ordinary reply). A case
// with a stalling reply asks again for the ordinary one.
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
];
const picked = process.env.STALL_CASES?.split(',');
const capMs = Number(process.env.STALL_CAP_S ?? 200) * 1000;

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

async function measure(binary, prompt, stallingReply) {
  const profile = makeProfile();
  const app = await startApp(profile, { binary });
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
    reply = stallingReply ?? ordinaryReply(1);
    repliedAt = 0;
    await pasteText(driver, prompt);
    await driver.executeScript(`${FRAME_PROBE}
      setTimeout(() => document.querySelector('.inspiration-send-button').click(), 0);`);
    const sentAt = Date.now();
    let drawnAt;
    if (stallingReply) {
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
const builds = [['this build', BINARY]];
if (process.env.QUORVEL_COMPARE_BINARY) builds.push(['compared build', process.env.QUORVEL_COMPARE_BINARY]);
try {
  for (const [name, prompt, stallingReply] of CASES) {
    if (picked && !picked.includes(name)) continue;
    for (const [label, binary] of builds) {
      const r = await measure(binary, prompt, stallingReply);
      console.log(
        `${name} (${label}): ${ms(r.shownMs, stallingReply ? 'stalling reply on screen after send' : 'message on screen after send')}, ` +
          `${ms(r.replyLagMs, 'ordinary reply drawn after its last byte')}, ` +
          (r.longest == null ? 'longest frame gap not measured' : `longest frame gap ${r.longest.toFixed(0)} ms`),
      );
    }
  }
} finally {
  await server.close();
}
