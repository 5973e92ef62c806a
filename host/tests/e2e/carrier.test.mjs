// Calls travel through the program's web process extension: it hands the top frame's call
// text to the host in a memory file and brings the reply back, and nothing of it is left for
// page scripts or other frames to use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp } from './harness.mjs';
import { callWithFetchForbidden, expectPageAnswers, extensionLoaded, waitForPage } from './carrier_helpers.mjs';

const app = useApp();

test('the web process has the extension loaded', async () => {
  assert.equal(extensionLoaded(app), true);
});

test('the send function is gone before page scripts run, in the top frame and in frames', async () => {
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const top = { type: typeof window.__QUORVEL_CARRIER__, own: Object.getOwnPropertyNames(window).filter((n) => /CARRIER/i.test(n)) };
     const f = document.createElement('iframe');
     f.setAttribute('sandbox', 'allow-scripts allow-same-origin');
     f.srcdoc = '<p>frame</p>';
     f.onload = () => {
       const frame = typeof f.contentWindow.__QUORVEL_CARRIER__;
       f.remove();
       done({ top, frame });
     };
     document.body.appendChild(f);`,
  );
  assert.deepEqual(r, { top: { type: 'undefined', own: [] }, frame: 'undefined' });
});

test('calls answer with every fetch forbidden, and again after the page reloads', async () => {
  assert.deepEqual(await callWithFetchForbidden(app), { call: 'answered Quorvel', direct: 'failed' });
  await app.driver.navigate().refresh();
  await waitForPage(app);
  assert.deepEqual(await callWithFetchForbidden(app), { call: 'answered Quorvel', direct: 'failed' });
});

test('calls in flight when the page reloads leave the next page working', async () => {
  await app.driver.executeScript(
    `const html = 'a'.repeat(4 << 20);
     for (let i = 0; i < 4; i++) window.__QUORVEL_HOST__.invoke('gzh_wrap_preview', { html, title: 't' });
     location.reload();`,
  );
  await waitForPage(app);
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
});

test('results, rejections and refusals come back as the page knows them', async () => {
  await app.driver.navigate().refresh();
  await waitForPage(app);
  await expectPageAnswers(app);
});
