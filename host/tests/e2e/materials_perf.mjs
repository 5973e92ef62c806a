// Prints figures of the materials screen with a heavy reader's account (not a test: nothing
// here asserts a time): a stand-in gateway with 512 books and one book of 2,300 notes.
//   scripts/with-services node host/tests/e2e/materials_perf.mjs
// with QUORVEL_AUTOMATION_BINARY set by hand; to compare two builds, run them in turn A B A B.
// Each figure is taken in the page, up to the moment the page has laid out what it shows
// (a forced style and layout after React's commit; painting is not counted):
//  - book list: from the gateway's last notebook page to the 512 books shown;
//  - open: from the gateway's last reply for the book to its 2,300 notes shown;
//  - one tick: from the click on a note's box to the box ticked and the count updated;
//  - tick all, clear: from the click on "全选" / "清空" to every box ticked / unticked;
//  - revisit: leaving the screen with every note ticked and coming back, from the gateway's
//    last reply to the book shown again with its ticks.
// Last, the length and hash of the Markdown that all the notes make, sent to the article: the
// same in every build that formats notes the same way.
// Median of the runs (5 unless said otherwise), with the smallest and largest.
import { createHash } from 'node:crypto';
import { startApp, makeProfile } from './harness.mjs';
import { bigGateway, BOOK_COUNT, NOTE_COUNT } from './materials_mocks.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}; n=${xs.length})`;

// Runs `action` in the page and answers once `ready` holds after it, with the wall-clock time
// and the time taken in the page; style and layout are forced before the clock is read.
const measure = (ready, action) => `const done = arguments[arguments.length - 1];
  const ready = () => { ${ready} };
  let finished = false;
  const finish = () => {
    if (finished) return;
    finished = true;
    observer.disconnect();
    void document.body.offsetHeight;
    done({ at: Date.now(), took: performance.now() - start });
  };
  const observer = new MutationObserver(() => ready() && finish());
  observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  const start = performance.now();
  ${action};
  if (ready()) finish();`;

const selected = (n) => `document.querySelector('[data-testid="weread-selected"]')?.textContent === '已选择 ${n} / ${NOTE_COUNT} 条'
  && !document.querySelector('[data-testid="weread-loading"]')`;
// The list names how many books it holds (it draws only those in sight); a build that draws
// them all is counted by its buttons.
const LIST_SHOWN = `const list = document.querySelector('[data-testid="weread-book-list"]');
  const count = list ? Number(list.dataset.count) : document.querySelectorAll('[data-testid="weread-book"]').length;
  return count === ${BOOK_COUNT} && !!document.querySelector('[data-testid="weread-book"]') && !document.querySelector('[data-testid="weread-loading"]')`;
const click = (css) => `document.querySelector('${css}').click()`;
const clickButton = (label) => `[...document.querySelectorAll('button')].find((b) => b.textContent === '${label}').click()`;
// Scrolls the panel's body to a share of its height and answers once a note is in sight.
const SCROLL_TO = `const done = arguments[arguments.length - 1];
  const body = document.querySelector('section[aria-label] > div');
  body.scrollTop = (body.scrollHeight - body.clientHeight) * arguments[0];
  const inSight = () => [...document.querySelectorAll('[data-testid="weread-note"]')].some((n) => {
    const r = n.getBoundingClientRect(), b = body.getBoundingClientRect();
    return r.top >= b.top && r.bottom <= b.bottom;
  });
  const poll = () => (inSight() ? done() : requestAnimationFrame(poll));
  poll();`;
const TICK_IN_SIGHT = `const body = document.querySelector('section[aria-label] > div').getBoundingClientRect();
  [...document.querySelectorAll('[data-testid="weread-note"] input')].find((i) => {
    const r = i.getBoundingClientRect();
    return r.top >= body.top && r.bottom <= body.bottom;
  }).click()`;
const NAV_HOME = click('nav button:nth-child(1)');
const NAV_MATERIALS = click('nav button:nth-child(2)');

const gateway = await bigGateway();
process.env.QUORVEL_TEST_WEREAD_GATEWAY = gateway.url;
const profile = makeProfile();
const app = await startApp(profile);
const d = app.driver;
const run = (ready, action) => d.executeAsyncScript(measure(ready, action));
const figures = { list: [], open: [], tick: [], all: [], clear: [], revisit: [] };
try {
  await d.manage().window().setRect({ width: 1440, height: 1000 });
  await app.invoke('weread_save_key', { apiKey: 'wrk_perf' });
  await d.executeScript("localStorage.removeItem('quorvel-weread-state')");

  for (let i = 0; i < 5; i++) {
    await run('return true', NAV_HOME);
    const shown = await run(LIST_SHOWN, NAV_MATERIALS);
    figures.list.push(shown.at - gateway.lastReplyAt);
  }
  for (let i = 0; i < 5; i++) {
    const shown = await run(`return ${selected(0)}`, click('[data-testid="weread-book"]'));
    figures.open.push(shown.at - gateway.lastReplyAt);
    if (i < 4) await run(LIST_SHOWN, click('[data-testid="weread-back"]'));
  }
  // Notes at the top, the middle and the end of the book, ticked and unticked again.
  for (const [at, n] of [[0, 1], [0, 0], [0.5, 1], [0.5, 0], [1, 1], [1, 0], [0.3, 1]]) {
    await d.executeAsyncScript(SCROLL_TO, at);
    figures.tick.push((await run(`return ${selected(n)}`, TICK_IN_SIGHT)).took);
  }
  for (let i = 0; i < 5; i++) {
    figures.all.push((await run(`return ${selected(NOTE_COUNT)}`, clickButton('全选'))).took);
    figures.clear.push((await run(`return ${selected(0)}`, clickButton('清空'))).took);
  }
  await run(`return ${selected(NOTE_COUNT)}`, clickButton('全选'));
  for (let i = 0; i < 5; i++) {
    await run('return !document.querySelector(\'[data-screen="materials"]\')', NAV_HOME);
    const shown = await run(`return ${selected(NOTE_COUNT)}`, NAV_MATERIALS);
    figures.revisit.push(shown.at - gateway.lastReplyAt);
  }
  // The Markdown of the whole book, to compare between builds.
  await d.executeScript("localStorage.removeItem('quorvel-markdown-draft')");
  await run('return !document.querySelector(\'[data-screen="materials"]\')', click('[data-testid="weread-to-article"]'));
  const markdown = await d.executeScript("return localStorage.getItem('quorvel-markdown-draft')");
  figures.markdown = `${markdown.length} characters, sha256 ${createHash('sha256').update(markdown).digest('hex').slice(0, 16)}`;
} finally {
  await app.stop();
  profile.remove();
  await gateway.close();
}
console.log(`book list, ${BOOK_COUNT} books, after the last page: ${fmt(figures.list)}`);
console.log(`open a book of ${NOTE_COUNT} notes, after the last reply: ${fmt(figures.open)}`);
console.log(`one tick: ${fmt(figures.tick)}`);
console.log(`tick all: ${fmt(figures.all)}`);
console.log(`clear: ${fmt(figures.clear)}`);
console.log(`revisit with every note ticked, after the last reply: ${fmt(figures.revisit)}`);
console.log(`the Markdown of all ${NOTE_COUNT} notes: ${figures.markdown}`);
