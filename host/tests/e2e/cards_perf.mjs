// Prints figures of the card studio in the real program (not a test: nothing here asserts a
// time).
//   scripts/with-services node host/tests/e2e/cards_perf.mjs
// with QUORVEL_AUTOMATION_BINARY set by hand. All times are taken in the page:
// - export: from the click on an export button to the button's label coming back, which is
//   when the last download was handed to the web view (1080 × 1440, with and without a
//   photo-size picture, the first export after the program started apart from later ones, and
//   all of 10 cards, five of them with pictures);
// - keystroke: from a key typed into the manual title to the next frame painted after the
//   preview shows the new text;
// - carousel step: from a click on "›" with 10 cards to the first frame with the new card
//   active (the 280 ms slide that follows is a CSS transition).
// Median of 5 unless said otherwise.
import { execFileSync } from 'node:child_process';
import { startApp, makeProfile, By, sleep } from './harness.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// A photo-size picture as an upload leaves it: 1800 × 1350, JPEG at quality 0.86, of noise
// (about 2 MB as a data URL, like a camera's photo; a smooth gradient would be a few kB).
const photo = (seed) =>
  'data:image/jpeg;base64,' +
  execFileSync('convert', ['-seed', String(seed), '-size', '1800x1350', 'xc:gray', '+noise', 'Random', '-quality', '86', 'jpeg:-'], {
    maxBuffer: 16 << 20,
  }).toString('base64');

const card = (i, image) => ({
  copy: {
    title: `第 ${i + 1} 张：性能测量`,
    subtitle: '从点击到文件',
    sections: [1, 2, 3, 4].map((k) => ({ heading: `要点 ${k}`, body: '自己写的排版引擎没有运行时依赖，导出与预览共用一套布局。' })),
    footer: '页脚',
  },
  plan: null,
  ...(image ? { image: { src: image, originalSrc: image, name: 'p.jpg', mode: 'floating', opacity: 0.9, size: 34, x: 72, y: 22 } } : {}),
});

const CLICK_AND_WAIT = `const done = arguments[arguments.length - 1];
  const button = document.querySelector(arguments[0]);
  const label = button.textContent;
  const start = performance.now();
  button.click();
  const poll = () => (button.textContent === label && !button.disabled ? done(performance.now() - start) : setTimeout(poll, 5));
  setTimeout(poll, 5);`;

const KEYSTROKE = `const done = arguments[arguments.length - 1];
  const input = document.querySelector('#card-manual-title');
  const text = input.value + arguments[0];
  const frame = () => document.querySelector('[data-active="true"] [data-card-frame]');
  const start = performance.now();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  const poll = () => {
    if (frame()?.textContent.includes(text)) requestAnimationFrame(() => done(performance.now() - start));
    else requestAnimationFrame(poll);
  };
  poll();`;

const STEP = `const done = arguments[arguments.length - 1];
  const before = document.querySelector('[data-active="true"]').getAttribute('data-card-index');
  const start = performance.now();
  document.querySelector('button[aria-label="下一张"]').click();
  const poll = () => {
    const now = document.querySelector('[data-active="true"]')?.getAttribute('data-card-index');
    if (now !== before) requestAnimationFrame(() => done(performance.now() - start));
    else requestAnimationFrame(poll);
  };
  poll();`;

// Pictures go into the image store, as the studio keeps them; local storage holds the cards
// with references (five photos would not fit in it inline).
const SEED = `const done = arguments[arguments.length - 1];
  const [cards, pictures] = arguments;
  const req = indexedDB.open('quorvel-images', 1);
  req.onupgradeneeded = () => req.result.createObjectStore('images');
  req.onsuccess = () => {
    const tx = req.result.transaction('images', 'readwrite');
    pictures.forEach((url, i) => tx.objectStore('images').put(url, 'perf-' + i));
    tx.oncomplete = () => {
      req.result.close();
      localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards, activeCardIndex: 0 } }));
      done();
    };
  };`;

/** Starts the program on a profile holding `cards`, in a session of its own, and measures. */
async function withCards(cards, measure) {
  const profile = makeProfile();
  const pictures = [...new Set(cards.map((c) => c.image?.src).filter(Boolean))];
  const stored = cards.map((c) => (c.image ? { ...c, image: { ...c.image, src: 'qv-image://perf-' + pictures.indexOf(c.image.src), originalSrc: 'qv-image://perf-' + pictures.indexOf(c.image.src) } } : c));
  const seeding = await startApp(profile);
  await seeding.driver.executeAsyncScript(SEED, stored, pictures);
  await seeding.stop();
  const app = await startApp(profile);
  try {
    const d = app.driver;
    await d.manage().window().setRect({ width: 1440, height: 1000 });
    await d.findElement(By.xpath("//nav//button[contains(., '卡片')]")).click();
    await d.wait(async () => d.executeScript("return document.querySelectorAll('[data-card-index]').length === arguments[0]", cards.length), 10000);
    await d.wait(
      async () => d.executeScript("return [...document.querySelectorAll('[data-card-frame] img')].filter((i) => i.complete && i.src.startsWith('data:')).length === arguments[0]", cards.filter((c) => c.image).length),
      30000,
    );
    await sleep(1500);
    return await measure(d);
  } finally {
    await app.stop();
    profile.remove();
  }
}

const times = async (n, fn) => {
  const out = [];
  for (let i = 0; i < n; i++) out.push(await fn(i));
  return out;
};
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, max ${Math.max(...xs).toFixed(0)}; first ${xs[0].toFixed(0)})`;

const plain = await withCards([card(0)], (d) => times(5, () => d.executeAsyncScript(CLICK_AND_WAIT, '[data-card-export="current"]')));
console.log(`export one 1080x1440 card, no picture: ${fmt(plain)}`);

const withPicture = await withCards([card(0, photo(1))], (d) => times(5, () => d.executeAsyncScript(CLICK_AND_WAIT, '[data-card-export="current"]')));
console.log(`export one 1080x1440 card with an 1800x1350 photo, first after the start: ${withPicture[0].toFixed(0)} ms`);
console.log(`export one 1080x1440 card with an 1800x1350 photo, later ones: ${fmt(withPicture.slice(1))} (median of 4)`);

const photos = [1, 2, 3, 4, 5].map(photo);
const ten = Array.from({ length: 10 }, (_v, i) => card(i, i % 2 ? photos[(i - 1) / 2] : undefined));
await withCards(ten, async (d) => {
  const all = await times(3, () => d.executeAsyncScript(CLICK_AND_WAIT, '[data-card-export="all"]'));
  console.log(`export all of 10 cards (5 with photos): ${fmt(all)} (median of 3)`);
  const keys = await times(7, (i) => d.executeAsyncScript(KEYSTROKE, String(i)));
  console.log(`keystroke to preview, 10 cards in the carousel: ${fmt(keys)} (median of 7)`);
  const steps = await times(7, () => d.executeAsyncScript(STEP));
  console.log(`carousel step, 10 cards: ${fmt(steps)} (median of 7)`);
});
