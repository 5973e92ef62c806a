// The program's native dialogs under Xvfb, found through their X windows and answered with
// xdotool.
import { execFileSync } from 'node:child_process';
import { sleep, waitFor } from './harness.mjs';

export function windowsOf(pids) {
  const ids = new Set();
  for (const pid of pids) {
    try {
      for (const id of execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '.*'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
        .split('\n')
        .filter(Boolean)) ids.add(id);
    } catch {
      // no window for this process
    }
  }
  return [...ids];
}

// The program's visible main window (its message boxes are dialogs).
export function mainWindowId(pids) {
  for (const id of windowsOf(pids)) {
    try {
      const props = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', 'WM_NAME'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
      if (/WM_NAME\(\w+\) = "Quorvel"/.test(props) && !/_NET_WM_WINDOW_TYPE_DIALOG/.test(props)) return id;
    } catch {
      // gone meanwhile
    }
  }
  return undefined;
}

/** Gives the program's main window the keyboard, for real keys to follow. */
export function focusMainWindow(pids) {
  const id = mainWindowId(pids);
  if (!id) throw new Error('main window not found');
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
}

/** Presses real keys (xdotool names such as "ctrl+z") in the program's main window. */
export function pressKeys(pids, ...keys) {
  focusMainWindow(pids);
  execFileSync('xdotool', ['key', '--clearmodifiers', ...keys]);
}

export function dialogNamed(pids, pattern) {
  for (const id of windowsOf(pids)) {
    let props = '';
    try {
      props = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', 'WM_NAME'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      continue;
    }
    if (/_NET_WM_WINDOW_TYPE_DIALOG/.test(props) && pattern.test(props)) return id;
  }
  return null;
}

/** Types a path into the program's file dialog titled `title` and accepts it. */
export async function answerFileDialog(a, title, file) {
  const id = await waitFor(`the ${title} dialog`, () => dialogNamed(a.pids(), title));
  await sleep(500);
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  // The open dialog needs its location entry; the save dialog's name entry holds the default
  // name with its stem selected, so select all of it to type over.
  execFileSync('xdotool', ['key', /保存/.test(String(title)) ? 'ctrl+a' : 'ctrl+l']);
  await sleep(500);
  execFileSync('xdotool', ['type', '--delay', '40', file]);
  await sleep(800);
  execFileSync('xdotool', ['key', 'Return']);
}
