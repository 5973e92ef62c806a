// Prints how the page holds up when a long paste is sent on the inspiration screen (not a test:
// nothing here asserts a time).
//   scripts/with-services node host/tests/e2e/chat_large_perf.mjs
// with QUORVEL_AUTOMATION_BINARY set by hand; QUORVEL_COMPARE_BINARY names another build to
// measure the same way (an earlier one, say), LARGE_CASES picks cases by name ("plain-1MB,md-1MB")
// and LARGE_CAP_S how long to wait for a reply (240 s).
// For each case: the longest gap between two animation frames from pressing send until the
// reply is on screen (a requestAnimationFrame loop in the page), and the time until then.
import { BINARY, makeProfile, mockServer, startApp, sleep } from './harness.mjs';
import { denseMarkdown, FRAME_PROBE, killProgram, mockModelConfig, openChatWith, pasteText, plainWords } from './chat_large_helpers.mjs';
import { writeSse } from './inspiration_mocks.mjs';

const MB = 1_000_000;
const CASES = [
  ['plain-1MB', () => plainWords(MB)],
  ['md-1MB', () => denseMarkdown(MB)],
  ['plain-10MB', () => plainWords(10 * MB)],
  ['md-20K', () => denseMarkdown(20_000)],
  ['md-90K', () => denseMarkdown(90_000)],
];
const picked = process.env.LARGE_CASES?.split(',');
const capMs = Number(process.env.LARGE_CAP_S ?? 240) * 1000;
const REPLY = '收到。';

const server = await mockServer((_req, _record, res) => writeSse(res, REPLY));

async function measure(binary, make) {
  const profile = makeProfile();
  const app = await startApp(profile, { binary });
  let result;
  try {
    const { driver } = app;
    await openChatWith(driver, mockModelConfig(server.origin));
    const text = make();
    await pasteText(driver, text);
    // Pressed from a task of the page's own, so that a page held by the send holds no command.
    await driver.executeScript(`${FRAME_PROBE}
      setTimeout(() => document.querySelector('.inspiration-send-button').click(), 0);`);
    const sentAt = Date.now();
    // The page may be held for longer than a script may wait: the wait runs here, each look
    // bounded, and a page that never answers counts as not shown.
    const shown = async () =>
      Promise.race([
        driver.executeScript(
          "return document.querySelector('.chat-message-assistant .chat-markdown')?.textContent === arguments[0] && window.__frames.longest",
          REPLY,
        ),
        sleep(Math.max(0, sentAt + capMs - Date.now())).then(() => null),
      ]);
    let answer = null;
    while (Date.now() - sentAt < capMs && !(answer = await shown())) await sleep(100);
    if (answer) {
      // The frame that shows the reply counts too.
      await sleep(500);
      const longest = await driver.executeScript('window.__frames.running = false; return window.__frames.longest');
      result = { shownMs: Date.now() - sentAt - 500, longest };
    } else {
      result = null;
    }
  } finally {
    // A page still held would keep the driver waiting.
    if (result === null) killProgram(app);
    await app.stop();
    profile.remove();
  }
  return result;
}

const builds = [['this build', BINARY]];
if (process.env.QUORVEL_COMPARE_BINARY) builds.push(['compared build', process.env.QUORVEL_COMPARE_BINARY]);
try {
  for (const [name, make] of CASES) {
    if (picked && !picked.includes(name)) continue;
    for (const [label, binary] of builds) {
      const r = await measure(binary, make);
      console.log(
        r
          ? `${name} (${label}): longest frame gap ${r.longest.toFixed(0)} ms, reply on screen ${r.shownMs} ms after send`
          : `${name} (${label}): reply not on screen within ${capMs / 1000} s of send`,
      );
    }
  }
} finally {
  await server.close();
}
