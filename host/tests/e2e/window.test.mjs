// Window "main": size, minimum, no upper limit, title, undecoration, app information,
// keyboard zoom off, Ctrl+Q.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { PATIENCE_MS, useApp, sleep } from './harness.mjs';

const app = useApp();

function topLevelWindows() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  return [...tree.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)": \(.*?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/gm)].map((m) => ({
    id: m[1], title: m[2], width: +m[3], height: +m[4], x: +m[5], y: +m[6],
  }));
}

test('opens at 1440x1000, centred on the screen', async () => {
  const rect = await app.driver.manage().window().getRect();
  assert.equal(rect.width, 1440);
  assert.equal(rect.height, 1000);
  const [w, h] = await app.driver.executeScript('return [innerWidth, innerHeight]');
  assert.deepEqual([w, h], [1440, 1000]);
  // The harness screen is 1920x1200.
  assert.equal(rect.x, (1920 - 1440) / 2);
  assert.equal(rect.y, (1200 - 1000) / 2);
});

test('is titled Quorvel and has no native decorations', async () => {
  const win = topLevelWindows().find((w) => w.title === 'Quorvel' && w.width === 1440);
  assert.ok(win, 'main window not found among the top-level windows');
  const hints = execFileSync('xprop', ['-id', win.id, '_MOTIF_WM_HINTS'], { encoding: 'utf8' });
  // flags 0x2 (decorations given), decorations 0
  assert.match(hints, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0/);
});

test('cannot be made smaller than 900x600 and has no upper limit', async () => {
  const window = app.driver.manage().window();
  await window.setRect({ width: 500, height: 300 });
  let rect = await window.getRect();
  assert.ok(rect.width >= 900 && rect.height >= 600, `got ${rect.width}x${rect.height}`);
  await window.setRect({ width: 1900, height: 1180 });
  rect = await window.getRect();
  assert.deepEqual([rect.width, rect.height], [1900, 1180]);
  await window.setRect({ width: 1440, height: 1000 });
});

test('application information is answerable from the page', async () => {
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
  assert.deepEqual(await app.invoke('app:version'), { ok: true, value: '0.1.1' });
  assert.deepEqual(await app.invoke('app:identifier'), { ok: true, value: 'com.quorvel.app' });
});

test('window queries report the undecorated, resizable window', async () => {
  assert.deepEqual(await app.invoke('window:is_decorated'), { ok: true, value: false });
  assert.deepEqual(await app.invoke('window:is_resizable'), { ok: true, value: true });
  assert.deepEqual(await app.invoke('window:title'), { ok: true, value: 'Quorvel' });
});

// Real key presses through the X server (xdotool), so they reach GTK as a user's would.
function pressKeys(windowId, ...keys) {
  execFileSync('xdotool', ['windowfocus', '--sync', windowId]);
  for (const k of keys) execFileSync('xdotool', ['key', '--clearmodifiers', k]);
}

function mainWindow() {
  return topLevelWindows().find((w) => w.title === 'Quorvel' && w.width >= 900);
}

test('keyboard zoom shortcuts do nothing', async () => {
  const before = await app.driver.executeScript('return [innerWidth, innerHeight, devicePixelRatio]');
  pressKeys(mainWindow().id, 'ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+KP_Add', 'ctrl+0');
  await sleep(300);
  const afterZoom = await app.driver.executeScript('return [innerWidth, innerHeight, devicePixelRatio]');
  assert.deepEqual(afterZoom, before);
});

test('Ctrl+Q closes the window and ends the program', async () => {
  // The page still gets ordinary keys: Ctrl+Q is the one the shell takes.
  await app.driver.executeScript(
    "window.__keys = []; addEventListener('keydown', (e) => window.__keys.push(e.key));");
  pressKeys(mainWindow().id, 'a');
  // Keys of the zoom test before may still be on their way on a busy machine: the last key
  // the page sees is the one pressed here.
  const keysBy = Date.now() + PATIENCE_MS;
  let keys = [];
  while (Date.now() < keysBy && (keys = await app.driver.executeScript('return window.__keys')).at(-1) !== 'a') await sleep(100);
  assert.equal(keys.at(-1), 'a', `the page saw ${JSON.stringify(keys)}`);
  assert.ok(!keys.includes('q'), `the page saw ${JSON.stringify(keys)}`);
  pressKeys(mainWindow().id, 'ctrl+q');
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline && mainWindow()) await sleep(200);
  assert.equal(mainWindow(), undefined, 'window still open after Ctrl+Q');
});
