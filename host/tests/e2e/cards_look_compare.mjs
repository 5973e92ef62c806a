// Prints how much two builds' card PNGs differ (not a test: nothing here asserts):
//   QUORVEL_AUTOMATION_BINARY=new QUORVEL_COMPARE_BINARY=old scripts/with-services node host/tests/e2e/cards_look_compare.mjs
// Each build exports a set of cards in several styles and canvases; for each PNG it prints
// whether the two are the same and, where not, the largest and the mean per-channel difference
// over the whole card (and, for a floating picture, round it: its box grown by the shadow's
// reach) and how many channels differ by more than 2, with the zoom each build drew the body at
// and whether it marked the card too full.
//   SET=floating (the default): the six-section card with a floating photo-size picture;
//     PICTURE_SIZE (percent of the card's width, default 34) sizes it, CARD names a JSON file
//     with another card copy to draw instead.
//   SET=fit: six-section cards without a picture and with one inserted at the end (as the
//     picture panel leaves it after an upload: width 34 %, x 72, 22 px above), under the
//     six-section title, a title of one line and one of three lines.
// STYLES (comma-separated style ids, each optionally followed by ":" and a visual layout id)
// and CANVASES (comma-separated canvas ids) choose the cards.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BINARY, By, makeProfile, startApp } from './harness.mjs';
import { LONG_TITLE_SIX, SHORT_TITLE_SIX, SIX, clearDownloads, downloads, noiseJpeg, openStudio, waitFor, waitForDownloads } from './cards_helpers.mjs';

const OTHER = process.env.QUORVEL_COMPARE_BINARY;
if (!OTHER) throw new Error('QUORVEL_COMPARE_BINARY is not set');
const SIZE = Number(process.env.PICTURE_SIZE ?? 34);
const FIT = process.env.SET === 'fit';
const ALL_STYLES = [
  ...['editorial', 'swiss', 'chinese', 'bauhaus', 'wabi', 'cyber', 'impressionist'],
  ...['editorial', 'swiss'].flatMap((style) => ['numbers', 'quote', 'chips', 'contrast'].map((layout) => `${style}:${layout}`)),
];
const STYLES = process.env.STYLES?.split(',') ?? (FIT ? ALL_STYLES : 'editorial,chinese,wabi,cyber,impressionist'.split(','));
const CANVAS_SIZES = {
  square: [1080, 1080],
  'portrait-3-4': [1080, 1440],
  'portrait-4-5': [1080, 1350],
  'story-9-16': [1080, 1920],
  'landscape-16-9': [1920, 1080],
};
const CANVASES = (process.env.CANVASES?.split(',') ?? ['portrait-3-4', 'landscape-16-9']).map((ratio) => {
  const [width, height] = CANVAS_SIZES[ratio];
  return { ratio, width, height };
});
const PICTURE = 'data:image/jpeg;base64,' + noiseJpeg(1).toString('base64');
const ref = 'qv-image://compare-0';
const picture = (mode) => ({ src: ref, originalSrc: ref, name: 'p.jpg', mode, opacity: 0.9, size: SIZE, x: 72, y: 22 });
const COPY = process.env.CARD ? JSON.parse(readFileSync(process.env.CARD, 'utf8')) : SIX;
/** The cards of the set, each with the name its PNGs are known by. */
const CARDS = FIT
  ? [
      ['six', { copy: SIX, plan: null }],
      ['six-end', { copy: SIX, plan: null, image: picture('end') }],
      ['one-line-title', { copy: SHORT_TITLE_SIX, plan: null }],
      ['one-line-title-end', { copy: SHORT_TITLE_SIX, plan: null, image: picture('end') }],
      ['long-title', { copy: LONG_TITLE_SIX, plan: null }],
      ['long-title-end', { copy: LONG_TITLE_SIX, plan: null, image: picture('end') }],
    ]
  : [['floating', { copy: COPY, plan: null, image: picture('floating') }]];

// The picture goes into the image store, the cards into local storage with a reference to it.
const SEED = `const done = arguments[arguments.length - 1];
  const [cards, picture] = arguments;
  const req = indexedDB.open('quorvel-images', 1);
  req.onupgradeneeded = () => req.result.createObjectStore('images');
  req.onsuccess = () => {
    const tx = req.result.transaction('images', 'readwrite');
    tx.objectStore('images').put(picture, 'compare-0');
    tx.oncomplete = () => {
      req.result.close();
      localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards, activeCardIndex: 0 } }));
      done();
    };
  };`;

// Each card's zoom and whether it is marked too full.
const STEPS = `return [...document.querySelectorAll('[data-card-index] [data-card-frame]')].map((frame) => ({
  zoom: frame.querySelector('[data-card-body-box] > *').style.zoom || '1',
  tooFull: frame.dataset.cardTooFull === 'true',
}));`;

/**
 * Exports every style × canvas with `binary` into `dir`, as `<card>-<style>-<width>x<height>.png`,
 * and gives each PNG's zoom and too-full mark by its name.
 */
async function exportAll(binary, dir) {
  const profile = makeProfile();
  const steps = {};
  try {
    const seeding = await startApp(profile, { binary });
    await seeding.driver.executeAsyncScript(SEED, CARDS.map(([, card]) => card), PICTURE);
    await seeding.stop();
    const started = await startApp(profile, { binary });
    // What the studio helpers read: the driver and the profile's Downloads folder.
    const app = { driver: started.driver, profile };
    const d = app.driver;
    const js = (script) => d.executeScript(script);
    try {
      await d.manage().window().setRect({ width: 1440, height: 1000 });
      await openStudio(app);
      await waitFor('the picture', () => js("return [...document.querySelectorAll('[data-card-frame] img')].some((i) => i.complete && i.src.startsWith('data:'))"));
      for (const canvas of CANVASES) {
        await d.findElement(By.css(`#card-ratio option[value="${canvas.ratio}"]`)).click();
        await waitFor('the canvas', () => js(`return document.querySelector('[data-card-index="0"] [data-card-frame]').offsetWidth === ${canvas.width}`));
        for (const spec of STYLES) {
          const [style, layout = 'default'] = spec.split(':');
          await d.findElement(By.xpath(`//button[@role='radio'][.//span[@data-style-id='${style}']]`)).click();
          if (['editorial', 'swiss'].includes(style)) await js(`document.querySelector('[data-layout-id="${layout}"]').closest('button').click()`);
          const drawn = layout === 'default' ? `[data-card-style="${style}"]` : `[data-card-layout="${layout}"]`;
          await waitFor(spec, () => js(`return !!document.querySelector('[data-card-index="0"] [data-card-frame] ${drawn}')`));
          clearDownloads(app);
          const drawnSteps = await js(STEPS);
          await d.findElement(By.css(CARDS.length > 1 ? '[data-card-export="all"]' : '[data-card-export="current"]')).click();
          await waitFor('the downloads', () => downloads(app).length === CARDS.length);
          const names = downloads(app);
          await waitForDownloads(app, names);
          // Exported names begin with the card's two-digit number.
          for (const name of names) {
            const i = Number(name.slice(0, 2)) - 1;
            const file = `${CARDS[i][0]}-${spec.replace(':', '-')}-${canvas.width}x${canvas.height}.png`;
            renameSync(path.join(profile.downloads, name), path.join(dir, file));
            steps[file] = drawnSteps[i];
          }
          await waitFor('the export buttons', () => js(`return !document.querySelector('[data-card-export="current"]').disabled`));
        }
      }
    } finally {
      await started.stop();
    }
  } finally {
    profile.remove();
  }
  return steps;
}

const rgb = (file) => execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });

function difference(a, b, width, height) {
  const A = rgb(a);
  const B = rgb(b);
  if (A.equals(B)) return 'the same';
  const w = (SIZE / 100) * width;
  const h = Math.min((w - 6) * 0.75 + 6, 0.42 * height);
  const cx = 0.72 * width;
  const cy = 0.22 * height;
  const near = { left: cx - w / 2 - 80, right: cx + w / 2 + 80, top: cy - h / 2 - 60, bottom: cy + h / 2 + 100 };
  const whole = { max: 0, sum: 0, n: 0, over: 0 };
  const round = { max: 0, sum: 0, n: 0, over: 0 };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const inside = !FIT && x >= near.left && x < near.right && y >= near.top && y < near.bottom;
      for (let c = 0; c < 3; c++) {
        const i = (y * width + x) * 3 + c;
        const d = Math.abs(A[i] - B[i]);
        for (const s of inside ? [whole, round] : [whole]) {
          s.max = Math.max(s.max, d);
          s.sum += d;
          s.n++;
          if (d > 2) s.over++;
        }
      }
    }
  }
  const show = (s) => `max ${s.max}, mean ${(s.sum / s.n).toFixed(3)}, ${s.over} channels > 2`;
  return FIT ? `differs: ${show(whole)}` : `whole card: ${show(whole)}; round the picture: ${show(round)}`;
}

const drawnAt = (step) => (step.tooFull ? 'too full' : `zoom ${step.zoom}`);
const root = mkdtempSync(path.join(tmpdir(), 'quorvel-look-'));
try {
  const dirs = { new: path.join(root, 'new'), old: path.join(root, 'old') };
  mkdirSync(dirs.new);
  mkdirSync(dirs.old);
  const steps = { new: await exportAll(BINARY, dirs.new), old: await exportAll(OTHER, dirs.old) };
  if (!FIT) console.log(`floating picture at ${SIZE} % of the card's width`);
  let same = 0;
  let all = 0;
  for (const canvas of CANVASES) {
    for (const style of STYLES) {
      for (const [card] of CARDS) {
        const name = `${card}-${style.replace(':', '-')}-${canvas.width}x${canvas.height}.png`;
        const diff = difference(path.join(dirs.new, name), path.join(dirs.old, name), canvas.width, canvas.height);
        all++;
        if (diff === 'the same') same++;
        const drawn = `this build ${drawnAt(steps.new[name])}, compared build ${drawnAt(steps.old[name])}`;
        console.log(`${FIT ? card + ' ' : ''}${style} ${canvas.width}x${canvas.height}: ${diff} (${drawn})`);
      }
    }
  }
  console.log(`${same} of ${all} PNGs the same`);
} finally {
  rmSync(root, { recursive: true, force: true });
}
