// A small window of another program (xmessage) on the test's display, to take the focus from
// the program's window as a user's click on another program would.
import { execFileSync, spawn } from 'node:child_process';
import { waitFor } from './harness.mjs';

/** Opens the window once it is mapped: its X id, `focus()` to give it the focus, `close()`. */
export async function otherWindow() {
  const title = `quorvel-e2e-other-${process.pid}`;
  const child = spawn('xmessage', ['-geometry', '160x60+1700+1100', '-title', title, 'other window'], { stdio: 'ignore' });
  const close = () => {
    if (child.exitCode === null) child.kill();
  };
  try {
    const id = await waitFor('the other window to show', () => {
      try {
        return execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n')[0];
      } catch {
        return null; // not mapped yet
      }
    });
    return { id, focus: () => execFileSync('xdotool', ['windowfocus', '--sync', id]), close };
  } catch (error) {
    close();
    throw error;
  }
}
