// The page's shell in the real program: title bar and navigation rail texts in both languages,
// the colour theme, both surviving a restart, and the window controls of the title bar.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { PATIENCE_MS, withApp, withProfile, By, sleep } from './harness.mjs';

// What the shell shows, read in one go so a check never races a re-render.
const READ_SHELL = `
  const bar = document.querySelector('[data-testid="title-bar"]');
  const buttons = [...bar.querySelectorAll('button')];
  const lang = buttons.find((b) => /English|中文/.test(b.getAttribute('aria-label') || ''));
  const themeButton = buttons.find((b) => b.textContent === '☀️' || b.textContent === '🌙');
  const settings = buttons.find((b) => b.textContent === '⚙️');
  const nav = [...document.querySelectorAll('nav button')];
  return {
    title: bar.querySelector('[data-testid="drag-area"]').textContent,
    nav: nav.map((b) => b.textContent),
    active: nav.map((b) => b.getAttribute('aria-pressed')),
    languageTitle: lang && lang.title,
    languageLabel: lang && lang.getAttribute('aria-label'),
    flag: lang && lang.querySelector('img').getAttribute('src'),
    themeText: themeButton && themeButton.textContent,
    themeTitle: themeButton && themeButton.title,
    settingsTitle: settings && settings.title,
    dataTheme: document.documentElement.getAttribute('data-theme'),
    titleBarBackground: getComputedStyle(bar).backgroundColor,
    pageBackground: getComputedStyle(document.body).backgroundColor,
    controls: ['window-minimize', 'window-maximize', 'window-close'].map(
      (id) => document.querySelector('[data-testid="' + id + '"]')?.textContent),
  };`;

const CHINESE = {
  title: 'Quorvel',
  nav: ['💡灵感', '🗃️素材', '📝图文', '🖼️卡片'],
  languageTitle: 'Switch to English',
  languageLabel: 'Switch to English',
  flag: '/flag-us.svg',
  settingsTitle: '设置',
};
const ENGLISH = {
  title: 'Quorvel',
  nav: ['💡Inspire', '🗃️Materials', '📝Article', '🖼️Cards'],
  languageTitle: '切换到中文',
  languageLabel: '切换到中文',
  flag: '/flag-cn.svg',
  settingsTitle: 'Settings',
};
const DARK = {
  dataTheme: 'dark',
  themeText: '☀️',
  titleBarBackground: 'rgb(15, 52, 96)',
  pageBackground: 'rgb(26, 26, 46)',
};
const LIGHT = {
  dataTheme: 'light',
  themeText: '🌙',
  titleBarBackground: 'rgb(222, 226, 230)',
  pageBackground: 'rgb(248, 249, 250)',
};

const pick = (shell, expected) => Object.fromEntries(Object.keys(expected).map((k) => [k, shell[k]]));

async function readShell(app) {
  return app.driver.executeScript(READ_SHELL);
}

/** Waits until the shell shows `expected` (a re-render follows a click), then returns it. */
async function waitForShell(app, expected) {
  let shell;
  const deadline = Date.now() + PATIENCE_MS;
  do {
    shell = await readShell(app);
    if (JSON.stringify(pick(shell, expected)) === JSON.stringify(expected)) break;
    await sleep(50);
  } while (Date.now() < deadline);
  assert.deepEqual(pick(shell, expected), expected);
  return shell;
}

const storedItem = (app, key) => app.driver.executeScript('return localStorage.getItem(arguments[0])', key);

async function click(app, css) {
  await app.driver.findElement(By.css(css)).click();
}

test('a first start shows Chinese, the dark theme and the inspiration screen', async () => {
  await withApp(async (app) => {
    const shell = await readShell(app);
    assert.deepEqual(pick(shell, CHINESE), CHINESE);
    assert.deepEqual(pick(shell, DARK), DARK);
    assert.equal(shell.themeTitle, '切换浅色');
    assert.deepEqual(shell.active, ['true', 'false', 'false', 'false']);
    assert.deepEqual(shell.controls, ['─', '□', '✕']);
    assert.equal(await app.driver.executeScript("return document.querySelector('main [data-screen]')?.dataset.screen ?? null"), 'inspiration');
    // Nothing is written before the first change.
    assert.equal(await storedItem(app, 'my-app-lang'), null);
  });
});

test('the language button switches the shell to English, and English survives a restart', async () => {
  await withProfile(async (profile) => {
    await withApp(profile, async (first) => {
      await waitForShell(first, CHINESE);
      await click(first, 'button[aria-label="Switch to English"]');
      const shell = await waitForShell(first, ENGLISH);
      assert.equal(shell.themeTitle, 'Light mode');
      assert.deepEqual(JSON.parse(await storedItem(first, 'my-app-lang')), { state: { lang: 'en' }, version: 0 });
    });

    await withApp(profile, async (second) => {
      await waitForShell(second, ENGLISH);
      await click(second, 'button[aria-label="切换到中文"]');
      await waitForShell(second, CHINESE);
      assert.deepEqual(JSON.parse(await storedItem(second, 'my-app-lang')), { state: { lang: 'zh' }, version: 0 });
    });

    await withApp(profile, async (third) => {
      await waitForShell(third, CHINESE);
    });
  });
});

test('the theme button flips data-theme and the colours, and the theme survives a restart', async () => {
  await withProfile(async (profile) => {
    await withApp(profile, async (first) => {
      await waitForShell(first, DARK);
      await click(first, 'button[title="切换浅色"]');
      const shell = await waitForShell(first, LIGHT);
      assert.equal(shell.themeTitle, '切换深色');
      const stored = JSON.parse(await storedItem(first, 'quorvel-config'));
      assert.equal(stored.version, 0);
      assert.equal(stored.state.theme, 'light');
    });

    await withApp(profile, async (second) => {
      // The stored theme is applied at start, not only after a click: the document has it as
      // soon as the shell is there.
      assert.equal((await readShell(second)).dataTheme, 'light');
      await waitForShell(second, LIGHT);
      await click(second, 'button[title="切换深色"]');
      await waitForShell(second, DARK);
      assert.equal(JSON.parse(await storedItem(second, 'quorvel-config')).state.theme, 'dark');
    });
  });
});

// Under Xvfb there is no window manager, so minimise and maximise change nothing on screen.
// What the program does is still visible: GTK asks the window manager through client
// messages to the root window, which a client listening there (xev) receives.
function spyRootMessages() {
  const child = spawn('xev', ['-root', '-event', 'substructure'], { stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  return {
    /** ClientMessage events as { window, type } in arrival order. */
    messages() {
      return [...out.matchAll(/ClientMessage event, serial \d+, synthetic (?:YES|NO), window (0x[0-9a-f]+),\s+message_type 0x[0-9a-f]+ \(([^)]+)\)/g)].map(
        (m) => ({ window: m[1], type: m[2] }),
      );
    },
    stop() {
      child.kill();
    },
  };
}

function mainWindowId() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  const m = /^\s+(0x[0-9a-f]+) "Quorvel": \(.*?\)\s+(\d+)x(\d+)/m.exec(tree);
  return m ? m[1] : undefined;
}

/** Waits until the spy has seen a `type` message about the window; `send` (when given) asks
 *  again each round, for the time before the spy listens. */
async function waitForMessage(spy, windowId, type, send) {
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline) {
    if (send) await send();
    if (spy.messages().some((m) => m.type === type && parseInt(m.window, 16) === parseInt(windowId, 16))) return true;
    await sleep(50);
  }
  return false;
}

test('the title bar buttons minimise, maximise and close the window', async () => {
  await withApp(async (app) => {
    const spy = spyRootMessages();
    try {
      const windowId = mainWindowId();
      assert.ok(windowId, 'main window not found');

      // xev listens only some time after it starts: the button is pressed again until it has
      // seen a request (with no window manager, a repeated iconify request changes nothing).
      const minimise = () => click(app, '[data-testid="window-minimize"]');
      assert.ok(await waitForMessage(spy, windowId, 'WM_CHANGE_STATE', minimise), `no iconify request: ${JSON.stringify(spy.messages())}`);

      await click(app, '[data-testid="window-maximize"]');
      assert.ok(await waitForMessage(spy, windowId, '_NET_WM_STATE'), `no maximise request: ${JSON.stringify(spy.messages())}`);
      // The page is still there and answering after both.
      assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });

      const pids = app.pids();
      assert.ok(pids.length > 0);
      // The window goes away while the click is still being answered, so the driver may
      // report the click as failed; what counts is the window and the program ending.
      await click(app, '[data-testid="window-close"]').catch(() => undefined);
      // A process that ended but was not yet reaped by the driver counts as ended.
      const alive = (pid) => {
        try {
          return !/^\d+ \(.*\) [ZX]/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
        } catch {
          return false;
        }
      };
      const deadline = Date.now() + PATIENCE_MS;
      while (Date.now() < deadline && (mainWindowId() || alive(pids[0]))) await sleep(100);
      assert.equal(mainWindowId(), undefined, 'window still open after the close button');
      assert.equal(alive(pids[0]), false, 'program still running after the close button');
    } finally {
      spy.stop();
    }
  });
});
