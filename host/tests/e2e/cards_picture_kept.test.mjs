// A card picture that shows is one a restart shows: a photo-size upload survives the program
// being killed, or its window closed, the moment the picture appears on the card, also while
// the machine is busy (which stretches how long the web view takes to store a picture).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { useApp } from './harness.mjs';
import { oneSectionCard, openStudio, startOnCardState, uploadPicture, waitFor } from './cards_helpers.mjs';

const app = useApp({
  ready: (handle) => startOnCardState(handle.driver, { cards: [oneSectionCard('留住图片', '图片显示出来就已经存好了')], activeCardIndex: 0 }),
});

const js = (script, ...args) => app.driver.executeScript(script, ...args);

/** A 4000 × 3000 camera-size JPEG of a few MB; `seed` makes each one different. */
const photo = (seed) =>
  execFileSync(
    'convert',
    ['-seed', String(seed), '-size', '1000x750', 'xc:gray', '-channel', 'RGB', '+noise', 'Random', '-scale', '400%', '-type', 'TrueColor', '-quality', '86', 'jpeg:-'],
    { maxBuffer: 32 << 20 },
  );

/** Whether the first card shows a decoded picture and the picture panel names it `name` (null: any). */
const SHOWN = `const img = document.querySelector('[data-card-index="0"] img[data-card-picture]');
  const named = arguments[0] === null || !!document.querySelector('[data-card-pane="layout"] [title="' + arguments[0] + '"]');
  return !!img && img.src.startsWith('data:') && img.complete && img.naturalWidth > 0 && named;`;
const pictureShown = (name = null) => js(SHOWN, name);
const notice = () => js("return document.querySelector('[data-card-index=\"0\"] [data-card-notice]')?.textContent ?? ''");
const storedNamesPicture = () =>
  js("return /qv-image:\\/\\//.test(JSON.parse(localStorage.getItem('quorvel-card-results') ?? '{}')?.state?.cards?.[0]?.image?.src ?? '')");

/**
 * Waits in the page until the picture named `name` shows on the first card, and then at once
 * (in the same turn of the page) does `then`: nothing, or a click on the title bar's close button.
 */
const whenShown = (name, then) =>
  app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const shown = () => { ${SHOWN} };
     const check = () => {
       if (!shown()) { setTimeout(check, 5); return; }
       if (arguments[1] === 'close') document.querySelector('[data-testid="window-close"]').click();
       done(true);
     };
     check();`,
    name,
    then,
  );

// A process that ended but was not yet reaped by the driver counts as ended.
function running(pid) {
  try {
    return !/^\d+ \(.*\) [ZX]/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

/** Busy processes that keep the machine's cores occupied until `stop`. */
function busyLoad(count) {
  const children = Array.from({ length: count }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  return () => {
    for (const child of children) child.kill('SIGKILL');
  };
}

const ENDINGS = {
  async kill(name, pids) {
    await whenShown(name, 'none');
    process.kill(pids[0], 'SIGKILL');
  },
  async close(name) {
    // The window goes while the page is answering; the driver may call that a failure.
    await whenShown(name, 'close').catch(() => undefined);
  },
};

const CASES = [
  { ending: 'kill', load: 0 },
  { ending: 'close', load: 0 },
  { ending: 'kill', load: 4 },
  { ending: 'close', load: 4 },
];

for (const [i, c] of CASES.entries()) {
  const label = `${c.ending === 'kill' ? 'killed' : 'closed'}${c.load ? ' on a busy machine' : ''}`;
  test(`a photo-size picture is there after the program is ${label} the moment it shows`, async () => {
    const name = `photo-${i + 1}.jpg`;
    await openStudio(app);
    const bytes = photo(i + 1);
    const pids = app.pids();
    const stopLoad = busyLoad(c.load);
    try {
      await uploadPicture(app, bytes, name, 'image/jpeg');
      await ENDINGS[c.ending](name, pids);
      await waitFor('the program to end', () => !pids.some(running));
    } finally {
      stopLoad();
    }

    await app.restart();
    await openStudio(app);
    assert.ok(await storedNamesPicture(), 'the stored card has no picture');
    await waitFor('a picture or word of it', async () => (await pictureShown()) || (await notice()) !== '');
    assert.equal(await notice(), '', 'the picture was lost');
    assert.ok(await pictureShown(name), 'the card shows an earlier picture');
  });
}
