// Start-up failures end the product with status 101 and one line on standard error.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { PRODUCT_BINARY } from './harness.mjs';

test('without a display the program exits with 101 and says why', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const r = spawnSync(PRODUCT_BINARY, [], { env, encoding: 'utf8', timeout: 30000 });
  assert.equal(r.status, 101, r.stderr);
  assert.match(r.stderr, /error while running the application: cannot open the display/);
});

test('the product takes no options: an argument changes nothing', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const r = spawnSync(PRODUCT_BINARY, ['--help'], { env, encoding: 'utf8', timeout: 30000 });
  assert.equal(r.status, 101, r.stderr);
  assert.doesNotMatch(r.stdout + r.stderr, /usage|--help/i);
});

test('when the context thread cannot be made, the program exits with 101 and the thread message', () => {
  // Shrink the address space until the 8 MiB stack of the context thread no longer fits.
  // Just below the smallest limit that reaches the display check, the toolkit's own start may
  // run out first (it aborts inside GLib); a little lower the thread itself cannot be made,
  // well before anything else needs much room.
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = (mb) => spawnSync('prlimit', [`--as=${mb * 1024 * 1024}`, PRODUCT_BINARY], { env, encoding: 'utf8', timeout: 30000 });
  const reachesDisplay = (mb) => /cannot open the display/.test(run(mb).stderr);
  let low = 16, high = 4096;  // low fails early, high reaches the display check
  assert.ok(reachesDisplay(high));
  while (high - low > 1) {
    const mid = Math.floor((low + high) / 2);
    if (reachesDisplay(mid)) high = mid;
    else low = mid;
  }
  let r = null;
  for (let mb = high - 1; mb > high - 64 && mb > 16; mb--) {
    const attempt = run(mb);
    if (/unable to create thread/.test(attempt.stderr)) {
      r = attempt;
      break;
    }
  }
  assert.ok(r, `no limit below ${high} MiB reached the thread's failure`);
  assert.equal(r.status, 101, r.stderr);
  assert.match(r.stderr, /^unable to create thread with 8MiB stack: /);
});
