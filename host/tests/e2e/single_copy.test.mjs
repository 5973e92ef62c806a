// One running copy per data folder: a second start on the same folder brings the running
// window to the front and ends at once; the running copy's data is untouched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import { useApp, waitFor, PRODUCT_BINARY } from './harness.mjs';

const app = useApp();

const DRAFT = '# 草稿\n只在第一个窗口里写的正文';

// Top-level windows, the top of the stack first (as xwininfo lists them).
function stack() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], { encoding: 'utf8' });
  return [...tree.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)": \(.*?\)\s+(\d+)x(\d+)/gm)].map((m) => ({ id: m[1], title: m[2], width: +m[3] }));
}

// The main window's place in the stack against another window's, by title.
function mainAbove(title) {
  const windows = stack();
  const main = windows.findIndex((w) => w.title === 'Quorvel' && w.width >= 900);
  const other = windows.findIndex((w) => w.title === title);
  return main >= 0 && other >= 0 && main < other;
}

// A plain X window over the whole screen, on top of the program's.
async function coverScreen(title) {
  const cover = spawn('xmessage', ['-name', title, '-title', title, '-geometry', '1920x1200+0+0', title], { stdio: 'ignore' });
  try {
    await waitFor('the covering window on top', () => stack().some((w) => w.title === title) && !mainAbove(title));
  } catch (error) {
    cover.kill();
    throw error;
  }
  return cover;
}

// Starts the product on the first copy's folders; its exit status and what it printed.
async function startAgain(env = {}) {
  const child = spawn(PRODUCT_BINARY, [], {
    env: {
      ...process.env,
      XDG_DATA_HOME: app.profile.data,
      XDG_CACHE_HOME: app.profile.cache,
      XDG_CONFIG_HOME: app.profile.config,
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  // A guard against a second window that stays, not a measure: the start should end at once.
  const guard = setTimeout(() => {
    output += '\n(still running after 60 s: stopped by the test)';
    child.kill();
  }, 60000);
  const [code, signal] = await once(child, 'exit');
  clearTimeout(guard);
  return { code, signal, output };
}

async function writeDraft() {
  await app.driver.executeScript(`localStorage.setItem('quorvel-markdown-draft', arguments[0]);`, DRAFT);
}

const readDraft = () => app.driver.executeScript(`return localStorage.getItem('quorvel-markdown-draft');`);

test('a second start on the same folder raises the running window and ends', async () => {
  await writeDraft();
  const cover = await coverScreen('cover-one');
  try {
    const second = await startAgain();
    assert.deepEqual([second.code, second.signal], [0, null], second.output);
    await waitFor('the running window above the cover', () => mainAbove('cover-one'));
  } finally {
    cover.kill();
  }
  // The first copy goes on with its own data, untouched.
  assert.equal(await readDraft(), DRAFT);
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
});

test('without a session bus a second start is kept out by the lock file', async () => {
  await writeDraft();
  const second = await startAgain({ DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/quorvel-bus' });
  assert.deepEqual([second.code, second.signal], [0, null], second.output);
  assert.match(second.output, /Quorvel is already running on .*com\.quorvel\.app/);
  assert.equal(await readDraft(), DRAFT);
});

test('the storage written before the second start survives a restart', async () => {
  await writeDraft();
  assert.equal((await startAgain()).code, 0);
  await app.restart();
  assert.equal(await readDraft(), DRAFT);
});
