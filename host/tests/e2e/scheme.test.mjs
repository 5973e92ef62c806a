// The page comes from the "app" scheme with the security policy header; the policy holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, sleep } from './harness.mjs';

const POLICY_DIRECTIVES = [
  "default-src 'self' customprotocol: asset:",
  "connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:* http://localhost:* https:",
  "img-src 'self' asset: http://asset.localhost data: blob: https:",
  "font-src 'self' data:",
  "style-src 'self' 'unsafe-inline'",
];

const app = useApp();

async function head(path) {
  return app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then(async (r) => done({
       status: r.status,
       type: r.headers.get('content-type'),
       csp: r.headers.get('content-security-policy'),
       acao: r.headers.get('access-control-allow-origin'),
       body: await r.text(),
     }), (e) => done({ error: String(e) }));`,
    path,
  );
}

test('the page is app://localhost/index.html', async () => {
  assert.equal(await app.driver.getCurrentUrl(), 'app://localhost/index.html');
  assert.equal(await app.driver.executeScript('return location.origin'), 'app://localhost');
  assert.equal(await app.driver.executeScript('return isSecureContext'), true);
});

test('HTML is served with the policy header and the own origin', async () => {
  for (const path of ['/index.html', '/', '/settings', '/index']) {
    const r = await head(path);
    assert.equal(r.status, 200, path);
    assert.match(r.type, /^text\/html/, path);
    assert.equal(r.acao, 'app://localhost', path);
    const directives = r.csp.split(';').map((d) => d.trim());
    for (const d of POLICY_DIRECTIVES) assert.ok(directives.includes(d), `${path}: ${d} missing from ${r.csp}`);
    assert.ok(directives.some((d) => d.startsWith("script-src 'self'")), r.csp);
    assert.match(r.body, /<div id="root"><\/div>/, path);
  }
});

test('scripts and pictures get their own types and no policy header', async () => {
  const script = await app.driver.executeScript(
    "return document.querySelector('script[type=module]').getAttribute('src')");
  const js = await head(script);
  assert.match(js.type, /^text\/javascript/);
  assert.equal(js.csp, null);
  const js2 = await head(script + '?v=2');
  assert.match(js2.type, /^text\/javascript/);
  const svg = await head('/quorvel%2Esvg');
  assert.match(svg.type, /^image\/svg\+xml/);
});

test('an inline script added to the page does not run, and inline styles do apply', async () => {
  const result = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     let violated = '';
     document.addEventListener('securitypolicyviolation', (e) => { violated = e.violatedDirective; });
     const s = document.createElement('script');
     s.textContent = 'window.__inlineRan = true;';
     document.body.appendChild(s);
     const p = document.createElement('p');
     p.style.color = 'rgb(1, 2, 3)';
     document.body.appendChild(p);
     setTimeout(() => done({ ran: window.__inlineRan === true, violated, color: getComputedStyle(p).color }), 300);`,
  );
  assert.equal(result.ran, false);
  assert.match(result.violated, /script-src/);
  assert.equal(result.color, 'rgb(1, 2, 3)');
});

test('the view stays on its own origin: other navigations are refused', async () => {
  // Loopback and local-file addresses only, so a failing rule could not reach anything else.
  for (const target of ['https://127.0.0.1:9/x', 'http://127.0.0.1:9/', 'file:///etc/hostname']) {
    await app.driver.executeScript('location.href = arguments[0]', target);
    await sleep(300);
    assert.equal(await app.driver.getCurrentUrl(), 'app://localhost/index.html', target);
    assert.equal(await app.driver.executeScript("return document.getElementById('root').childElementCount > 0"), true, target);
  }
});

test('a frame on another origin is not loaded; an about:srcdoc frame is', async () => {
  const r = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const a = document.createElement('iframe');
     a.srcdoc = '<p id=x>preview</p>';
     const b = document.createElement('iframe');
     b.src = 'http://127.0.0.1:9/';
     document.body.append(a, b);
     setTimeout(() => {
       let srcdoc = 'unreadable';
       try { srcdoc = a.contentDocument.getElementById('x').textContent; } catch (e) {}
       let other = 'unreadable';
       try { other = b.contentDocument ? b.contentDocument.URL : 'no document'; } catch (e) {}
       a.remove(); b.remove();
       done({ srcdoc, other });
     }, 500);`,
  );
  assert.equal(r.srcdoc, 'preview');
  assert.notEqual(r.other, 'http://127.0.0.1:9/');
});
