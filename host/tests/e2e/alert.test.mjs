// The page's alert becomes a native message box over the main window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { PATIENCE_MS, useApp, sleep } from './harness.mjs';
import { windowsOf } from './nativeDialogs.mjs';

const app = useApp();


function isDialogFor(id) {
  let props = '';
  try {
    props = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', 'WM_TRANSIENT_FOR'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return false;  // the window went away meanwhile
  }
  return /_NET_WM_WINDOW_TYPE_DIALOG/.test(props) && /WM_TRANSIENT_FOR\(WINDOW\): window id # 0x/.test(props);
}

test('alert opens a modal message box and settles when it is dismissed', async () => {
  const before = windowsOf(app.pids());
  assert.ok(before.length >= 1, 'main window not found');
  assert.equal(before.filter(isDialogFor).length, 0);
  await app.driver.executeScript(
    "window.__alertDone = false; window.__QUORVEL_HOST__.invoke('dialog:message', { message: '复制失败：剪贴板不可用' }).then(() => { window.__alertDone = true; });");
  // alert itself is routed the same way
  await app.driver.executeScript("alert('第二条提示')");
  let dialogs = [];
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline && dialogs.length < 2) {
    dialogs = windowsOf(app.pids()).filter((id) => !before.includes(id) && isDialogFor(id));
    if (dialogs.length < 2) await sleep(100);
  }
  assert.equal(dialogs.length, 2, 'expected two message boxes');
  assert.equal(await app.driver.executeScript('return window.__alertDone'), false);
  // Dismiss the message boxes with Return, as a user would.
  const until = Date.now() + PATIENCE_MS;
  while (Date.now() < until && !(await app.driver.executeScript('return window.__alertDone'))) {
    const open = windowsOf(app.pids()).filter((id) => !before.includes(id) && isDialogFor(id));
    if (open.length > 0) {
      try {
        execFileSync('xdotool', ['windowfocus', '--sync', open[0]], { stdio: 'ignore' });
        execFileSync('xdotool', ['key', 'Return'], { stdio: 'ignore' });
      } catch {
        // the box closed between the look-up and the key
      }
    }
    await sleep(200);
  }
  assert.equal(await app.driver.executeScript('return window.__alertDone'), true);
});
