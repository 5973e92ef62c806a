// Checks shared by the tests of the page's calls with and without the web process extension.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { PATIENCE_MS } from './harness.mjs';

const CALL_URL = 'app://localhost/__quorvel__/call';

export async function waitForPage(app) {
  await app.driver.wait(
    async () =>
      app.driver.executeScript(
        "const root = document.getElementById('root'); return document.readyState === 'complete' && !!root && root.childElementCount > 0;",
      ),
    PATIENCE_MS,
  );
}

/** Whether one of the program's processes has the extension mapped. */
export function extensionLoaded(app) {
  return app.pids().some((pid) => {
    try {
      return /lib\/quorvel\/libquorvel-web-extension\.so/.test(readFileSync(`/proc/${pid}/maps`, 'utf8'));
    } catch {
      return false;
    }
  });
}

/**
 * Forbids the page every fetch (a policy only adds limits), then makes one call and one
 * direct fetch of the call path: a call that still answers did not go through fetch.
 */
export async function callWithFetchForbidden(app) {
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

/**
 * Large results (one with many characters past ASCII, one with a few), a rejection of each
 * kind and a small result, as the page receives them.
 */
export async function expectPageAnswers(app) {
  const unit = 'a\u00e9\u4e2d\u{1f600}"\\<\u0000';
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const host = window.__QUORVEL_HOST__;
     const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e: String(e) }));
     const html = '<p>' + arguments[0].repeat(200000) + '</p>';
     Promise.all([
       settle(host.invoke('gzh_wrap_preview', { html, title: '\u9884\u89c8' })).then((x) => x.ok ? { ok: true, found: x.v.indexOf(html) >= 0 } : x),
       settle(host.invoke('no_such_command', {})),
       settle(host.invoke('window:set_title', { title: 'x' })),
       settle(host.invoke('app:name', { deep: JSON.parse('['.repeat(600) + ']'.repeat(600)) })),
       settle(host.invoke('app:name')),
       settle(host.invoke('gzh_wrap_preview', { html: 'a'.repeat(1 << 20), title: '\u9884\u89c8\u00b7\u{1f600}' })).then((x) =>
         x.ok ? { ok: true, found: x.v.indexOf('a'.repeat(1 << 20)) >= 0, title: x.v.indexOf('\u9884\u89c8\u00b7\u{1f600}') >= 0 } : x),
     ]).then(done);`,
    unit,
  );
  assert.deepEqual(r[0], { ok: true, found: true });
  assert.deepEqual(r[1], { ok: false, e: 'command no_such_command not found' });
  assert.deepEqual(r[2], { ok: false, e: 'Command window:set_title not allowed by ACL' });
  assert.equal(r[3].ok, false);
  assert.match(r[3].e, /nested deeper than 512 levels/);
  assert.deepEqual(r[4], { ok: true, v: 'Quorvel' });
  assert.deepEqual(r[5], { ok: true, found: true, title: true });
}
