// The article copy reaches the system clipboard with its exact markup: another program
// (xclip) reads back the same bytes the page wrote, and a plain-text twin beside them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { useApp } from './harness.mjs';

const app = useApp();

function readClipboard(target) {
  return execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', target], { encoding: 'utf8', timeout: 5000 });
}

test('clipboard:write_html keeps the markup byte for byte', async () => {
  const html = '<section style="font-size:15px;"><span leaf="">你好  世界</span> <code>a  b</code></section>';
  const text = '你好  世界 a  b';
  await app.driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1];' +
      "window.__QUORVEL_HOST__.invoke('clipboard:write_html', { html: arguments[0], text: arguments[1] })" +
      '.then(() => done(null), (e) => done(String(e)));',
    html,
    text,
  );
  assert.equal(readClipboard('text/html'), html);
  assert.equal(readClipboard('UTF8_STRING'), text);
});

test('clipboard:write_html without its text is refused and changes nothing', async () => {
  const before = readClipboard('text/html');
  const outcome = await app.driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1];' +
      "window.__QUORVEL_HOST__.invoke('clipboard:write_html', { html: '<b>x</b>' })" +
      ".then(() => done('resolved'), (e) => done(String(e)));",
  );
  assert.match(outcome, /text/);
  assert.equal(readClipboard('text/html'), before);
});
