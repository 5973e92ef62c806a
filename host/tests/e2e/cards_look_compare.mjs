// Prints how much two builds' card PNGs differ (not a test: nothing here asserts):
//   QUORVEL_AUTOMATION_BINARY=new QUORVEL_COMPARE_BINARY=old scripts/with-services node host/tests/e2e/cards_look_compare.mjs
// Each build exports the six-section card with a floating photo-size picture in several styles,
// on 1080 × 1440 and 1920 × 1080; for each PNG it prints the largest and the mean per-channel
// difference over the whole card and round the picture (its box grown by the shadow's reach),
// and how many channels differ by more than 2. PICTURE_SIZE (percent of the card's width,
// default 34) and STYLES (comma-separated style ids, each optionally followed by ":" and a visual
// layout id) choose the cards; CARD names a JSON file with another card copy to draw instead of
// the six-section one.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BINARY, By, makeProfile, startApp } from './harness.mjs';
import { SIX, clearDownloads, downloads, noiseJpeg, openStudio, waitFor, waitForDownloads } from './cards_helpers.mjs';

const OTHER = process.env.QUORVEL_COMPARE_BINARY;
if (!OTHER) throw new Error('QUORVEL_COMPARE_BINARY is not set');
const SIZE = Number(process.env.PICTURE_SIZE ?? 34);
const STYLES = (process.env.STYLES ?? 'editorial,chinese,wabi,cyber,impressionist').split(',');
const CANVASES = [
  { ratio: 'portrait-3-4', width: 1080, height: 1440 },
  { ratio: 'landscape-16-9', width: 1920, height: 1080 },
];
const COPY = process.env.CARD ? JSON.parse(readFileSync(process.env.CARD, 'utf8')) : SIX;
const PICTURE = 'data:image/jpeg;base64,' + noiseJpeg(1).toString('base64');

// The picture goes into the image store, the card into local storage with a reference to it.
const SEED = `const done = arguments[arguments.length - 1];
  const [card, picture] = arguments;
  const req = indexedDB.open('quorvel-images', 1);
  req.onupgradeneeded = () => req.result.createObjectStore('images');
  req.onsuccess = () => {
    const tx = req.result.transaction('images', 'readwrite');
    tx.objectStore('images').put(picture, 'compare-0');
    tx.oncomplete = () => {
      req.result.close();
      localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: { cards: [card], activeCardIndex: 0 } }));
      done();
    };
  };`;

/** Exports every style × canvas with `binary` into `dir`, as `<style>-<width>.png`. */
async function exportAll(binary, dir) {
  const profile = makeProfile();
  const ref = 'qv-image://compare-0';
  const card = { copy: COPY, plan: null, image: { src: ref, originalSrc: ref, name: 'p.jpg', mode: 'floating', opacity: 0.9, size: SIZE, x: 72, y: 22 } };
  try {
    const seeding = await startApp(profile, { binary });
    await seeding.driver.executeAsyncScript(SEED, card, PICTURE);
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
          await d.findElement(By.css('[data-card-export="current"]')).click();
          await waitFor('the download', () => downloads(app).length === 1);
          const [name] = downloads(app);
          await waitForDownloads(app, [name]);
          renameSync(path.join(profile.downloads, name), path.join(dir, `${spec}-${canvas.width}.png`));
          await waitFor('the export button', () => js(`return !document.querySelector('[data-card-export="current"]').disabled`));
        }
      }
    } finally {
      await started.stop();
    }
  } finally {
    profile.remove();
  }
}

const rgb = (file) => execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });

function difference(a, b, width, height) {
  const A = rgb(a);
  const B = rgb(b);
  const w = (SIZE / 100) * width;
  const h = Math.min((w - 6) * 0.75 + 6, 0.42 * height);
  const cx = 0.72 * width;
  const cy = 0.22 * height;
  const near = { left: cx - w / 2 - 80, right: cx + w / 2 + 80, top: cy - h / 2 - 60, bottom: cy + h / 2 + 100 };
  const whole = { max: 0, sum: 0, n: 0, over: 0 };
  const round = { max: 0, sum: 0, n: 0, over: 0 };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const inside = x >= near.left && x < near.right && y >= near.top && y < near.bottom;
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
  return `whole card: ${show(whole)}; round the picture: ${show(round)}`;
}

const root = mkdtempSync(path.join(tmpdir(), 'quorvel-look-'));
try {
  const dirs = { new: path.join(root, 'new'), old: path.join(root, 'old') };
  mkdirSync(dirs.new);
  mkdirSync(dirs.old);
  await exportAll(BINARY, dirs.new);
  await exportAll(OTHER, dirs.old);
  console.log(`floating picture at ${SIZE} % of the card's width`);
  for (const canvas of CANVASES) {
    for (const style of STYLES) {
      const name = `${style}-${canvas.width}.png`;
      console.log(`${style} ${canvas.width}x${canvas.height}: ${difference(path.join(dirs.new, name), path.join(dirs.old, name), canvas.width, canvas.height)}`);
    }
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}
