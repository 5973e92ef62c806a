import { writeFileSync } from 'node:fs';
import { startApp, makeProfile, START_URL, sleep } from './harness.mjs';
const profile = makeProfile();
const app = await startApp(profile);
const { driver } = app;
try {
  for (const [theme, lang] of [['dark', 'zh'], ['light', 'en'], ['light', 'zh'], ['dark', 'en']]) {
    await driver.executeScript(
      `localStorage.setItem('quorvel-config', JSON.stringify({ state: { theme: arguments[0] }, version: 0 }));
       localStorage.setItem('my-app-lang', JSON.stringify({ state: { lang: arguments[1] }, version: 0 }));`, theme, lang);
    await driver.get(START_URL);
    await sleep(1500);
    for (const [w, h] of [[1440, 1000], [900, 600]]) {
      await driver.manage().window().setRect({ width: w, height: h });
      for (const n of [1, 2, 3, 4]) {
        const btns = await driver.findElements({ css: `nav button:nth-child(${n})` });
        if (!btns.length) continue;
        await btns[0].click();
        await sleep(1200);
        writeFileSync(`/tmp/tour/${theme}-${lang}-${w}-s${n}.png`, Buffer.from(await driver.takeScreenshot(), 'base64'));
      }
      // settings dialog
      const gear = await driver.findElements({ css: 'button[title="设置"], button[title="Settings"]' });
      if (gear.length) {
        await gear[0].click();
        await sleep(800);
        writeFileSync(`/tmp/tour/${theme}-${lang}-${w}-settings.png`, Buffer.from(await driver.takeScreenshot(), 'base64'));
        const close = await driver.findElements({ css: '[data-testid="settings-close"]' });
        if (close.length) await close[0].click();
        await sleep(400);
      }
    }
  }
} finally {
  await app.stop();
  profile.remove();
}
