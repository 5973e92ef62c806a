// Calls travel through the program's web process extension: it hands the top frame's call
// text to the host in a memory file and brings the reply back, and nothing of it is left for
// page scripts or other frames to use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { useApp } from './harness.mjs';

const app = useApp();
const CALL_URL = 'app://localhost/__quorvel__/call';

async function waitForPage() {
  await app.driver.wait(
    async () =>
      app.driver.executeScript(
        "const root = document.getElementById('root'); return document.readyState === 'complete' && !!root && root.childElementCount > 0;",
      ),
    10000,
  );
}

// Forbids the page every fetch (a policy only adds limits), then makes one call and one
// direct fetch of the call path: a call that still answers did not go through fetch.
async function callWithFetchForbidden() {
  return app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const meta = document.createElement('meta');
     meta.httpEquiv = 'Content-Security-Policy';
     meta.content = "connect-src 'none'";
     document.head.appendChild(meta);
     const out = {};
     window.__QUORVEL_HOST__.invoke('app:name', {}).then(
       (v) => { out.call = 'answered ' + v; },
       (e) => { out.call = 'rejected ' + e; })
       .then(() => fetch(arguments[0], { method: 'POST', body: '{}' }).then(
         (r) => 'answered ' + r.status, (e) => 'failed'))
       .then((direct) => { out.direct = direct; done(out); });`,
    CALL_URL,
  );
}

test('the web process has the extension loaded', async () => {
  const maps = app
    .pids()
    .map((pid) => {
      try {
        return readFileSync(`/proc/${pid}/maps`, 'utf8');
      } catch {
        return '';
      }
    })
    .join('\n');
  assert.match(maps, /lib\/quorvel\/libquorvel-web-extension\.so/);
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
  assert.deepEqual(await callWithFetchForbidden(), { call: 'answered Quorvel', direct: 'failed' });
  await app.driver.navigate().refresh();
  await waitForPage();
  assert.deepEqual(await callWithFetchForbidden(), { call: 'answered Quorvel', direct: 'failed' });
});

test('calls in flight when the page reloads leave the next page working', async () => {
  await app.driver.executeScript(
    `const html = 'a'.repeat(4 << 20);
     for (let i = 0; i < 4; i++) window.__QUORVEL_HOST__.invoke('gzh_wrap_preview', { html, title: 't' });
     location.reload();`,
  );
  await waitForPage();
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
});

test('results, rejections and refusals come back as the page knows them', async () => {
  await app.driver.navigate().refresh();
  await waitForPage();
  const unit = 'a\u00e9\u4e2d\u{1f600}"\\<\u0000';
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const host = window.__QUORVEL_HOST__;
     const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
     const html = '<p>' + arguments[0].repeat(200000) + '</p>';
     Promise.all([
       settle(host.invoke('gzh_wrap_preview', { html, title: 't' })).then((x) => x.ok ? { ok: true, found: x.v.indexOf(html) >= 0 } : x),
       settle(host.invoke('no_such_command', {})),
       settle(host.invoke('window:set_title', { title: 'x' })),
       settle(host.invoke('app:name', { deep: JSON.parse('['.repeat(600) + ']'.repeat(600)) })),
       settle(host.invoke('app:name')),
     ]).then(done);`,
    unit,
  );
  assert.deepEqual(r[0], { ok: true, found: true });
  assert.deepEqual(r[1], { ok: false, e: 'command no_such_command not found' });
  assert.deepEqual(r[2], { ok: false, e: 'Command window:set_title not allowed by ACL' });
  assert.equal(r[3].ok, false);
  assert.match(r[3].e, /nested deeper than 512 levels/);
  assert.deepEqual(r[4], { ok: true, v: 'Quorvel' });
});
