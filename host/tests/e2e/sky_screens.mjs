// Takes screenshots of the home view, to look at the sky of two builds side by side (not a test).
//   scripts/with-services node host/tests/e2e/sky_screens.mjs OUT_DIR [OTHER_AUTOMATION_BINARY]
// with QUORVEL_AUTOMATION_BINARY set by hand. For each build, each colour theme and language
// (dark/light, zh/en) and each window size (1440x1000, 900x600), the X screen's window area is
// captured (the canvas as it is on screen) 5 s after the home view came, into
// OUT_DIR/<build>-<theme>-<lang>-<width>.png; with two builds also OUT_DIR/pair-<theme>-<lang>-<width>.png,
// the two side by side (A left).
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { startApp, makeProfile, sleep, BINARY, START_URL } from './harness.mjs';

const out = process.argv[2];
if (!out) throw new Error('usage: sky_screens.mjs OUT_DIR [OTHER_AUTOMATION_BINARY]');
mkdirSync(out, { recursive: true });
const builds = [BINARY, ...process.argv.slice(3)];
const SIZES = [
  [1440, 1000],
  [900, 600],
];

for (const [i, binary] of builds.entries()) {
  const name = String.fromCharCode(65 + i);
  for (const theme of ['dark', 'light']) {
    for (const lang of ['zh', 'en']) {
      const profile = makeProfile();
      const app = await startApp(profile, { binary });
      try {
        const { driver } = app;
        await driver.executeScript(
          `localStorage.setItem('quorvel-config', JSON.stringify({ state: { theme: arguments[0] }, version: 0 }));
           localStorage.setItem('my-app-lang', JSON.stringify({ state: { lang: arguments[1] }, version: 0 }));`,
          theme,
          lang,
        );
        for (const [width, height] of SIZES) {
          await driver.manage().window().setRect({ x: 0, y: 0, width, height });
          await driver.get(START_URL);
          await driver.wait(async () => driver.executeScript("return !!document.querySelector('.deep-space-background canvas')"), 60000);
          await sleep(5000);
          const file = path.join(out, `${name}-${theme}-${lang}-${width}.png`);
          execFileSync('import', ['-window', 'root', '-crop', `${width}x${height}+0+0`, '+repage', file]);
          console.log(file);
        }
      } finally {
        await app.stop();
        profile.remove();
      }
    }
  }
}
if (builds.length === 2) {
  for (const theme of ['dark', 'light']) {
    for (const lang of ['zh', 'en']) {
      for (const [width] of SIZES) {
        const pair = path.join(out, `pair-${theme}-${lang}-${width}.png`);
        execFileSync('convert', [path.join(out, `A-${theme}-${lang}-${width}.png`), path.join(out, `B-${theme}-${lang}-${width}.png`), '+append', pair]);
        console.log(pair);
      }
    }
  }
}
