// window:close ends the program also while a message box is open over the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { PATIENCE_MS, alive, withApp, useProfile, sleep } from './harness.mjs';
import { windowsOf } from './nativeDialogs.mjs';

const profile = useProfile();


test('window:close with a message box open closes the window', async () => {
  await withApp(profile, async (app) => {
    const pids = app.pids();
    const before = windowsOf(pids);
    assert.ok(before.length >= 1, 'main window not found');
    // A text far longer than a box can show.
    await app.driver.executeScript(
      "window.__QUORVEL_HOST__.invoke('dialog:message', { message: '很长的提示。'.repeat(80000) });");
    let deadline = Date.now() + PATIENCE_MS;
    while (Date.now() < deadline && windowsOf(pids).length <= before.length) await sleep(100);
    assert.ok(windowsOf(pids).length > before.length, 'message box did not open');
    // The answer goes out before the window closes; the driver loses the window right after,
    // so the call is made without waiting on it here.
    try {
      await app.driver.executeScript("window.__QUORVEL_HOST__.invoke('window:close', {});");
    } catch {
      // the window may be gone before the driver hears back
    }
    // The program ends with its window.
    const program = pids[0];
    deadline = Date.now() + PATIENCE_MS;
    while (Date.now() < deadline && alive(program)) await sleep(200);
    assert.equal(alive(program), false, 'the program is still running after window:close');
  });
});
