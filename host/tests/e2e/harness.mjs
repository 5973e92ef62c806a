// Drives the automation build of Quorvel through WebKitWebDriver with selenium-webdriver.
// Each session gets its own data and cache folders unless a test hands it the ones of an
// earlier session (to check what survives a restart).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

const webDir = process.env.QUORVEL_WEB_DIR ?? path.resolve(import.meta.dirname, '../../../web');
const require = createRequire(path.join(webDir, 'package.json'));
const { Builder, By, Key, until } = require('selenium-webdriver');
export { By, Key, until };

export const BINARY = process.env.QUORVEL_AUTOMATION_BINARY;
export const PRODUCT_BINARY = process.env.QUORVEL_PRODUCT_BINARY;
const DRIVER = process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver';
export const START_URL = 'app://localhost/index.html';

if (!BINARY) throw new Error('QUORVEL_AUTOMATION_BINARY is not set (run through ctest)');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/**
 * How long a test waits for a state before it gives up. Only a guard against a hang: tests wait
 * for states, never for times, and a loaded machine with two cores takes many times as long as
 * a quiet one.
 */
export const PATIENCE_MS = 120_000;

/**
 * A wait condition that counts an element React replaced between finding and reading it
 * (WebDriver's stale element error) as "not yet" instead of failing the wait.
 */
export function settling(fn) {
  return async (...args) => {
    try {
      return await fn(...args);
    } catch (e) {
      if (e?.name === 'StaleElementReferenceError') return null;
      throw e;
    }
  };
}

/** Resolves once the page has drawn `count` more frames: what an effect or a repaint leaves is on screen. */
export function afterFrames(driver, count = 2) {
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     let left = arguments[0];
     const step = () => (--left > 0 ? requestAnimationFrame(step) : done());
     requestAnimationFrame(step);`,
    count,
  );
}

/**
 * An HTTP server on 127.0.0.1 at a free port, standing in for a remote service; `handler(req, res)`
 * answers each request. `close` also ends connections a stream left open.
 */
export async function localServer(handler) {
  const server = createHttpServer(handler);
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    server,
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => {
      server.closeAllConnections();
      return new Promise((r) => server.close(r));
    },
  };
}

/**
 * A local server that records every request ({ method, url, headers, body, json }) and hands it
 * to `handle(req, record, res)`; a handler that throws ends the connection. With `cors`, it lets
 * the page's own fetches through: preflights are answered and every answer allows any origin.
 */
export async function mockServer(handle, { cors = true } = {}) {
  const requests = [];
  const { origin, close } = await localServer(async (req, res) => {
    if (cors) {
      res.setHeader('access-control-allow-origin', '*');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, {
          'access-control-allow-methods': 'POST, GET',
          'access-control-allow-headers': 'content-type, authorization',
        });
        res.end();
        return;
      }
    }
    const body = await readBody(req);
    const record = { method: req.method, url: req.url, headers: req.headers, body, json: null };
    try {
      record.json = JSON.parse(body);
    } catch {
      // not JSON
    }
    requests.push(record);
    try {
      await handle(req, record, res);
    } catch {
      res.destroy();
    }
  });
  return { requests, origin, close };
}

/** The whole body of a request, as text (decoded whole: a character may span two parts). */
export async function readBody(req) {
  const parts = [];
  for await (const part of req) parts.push(part);
  return Buffer.concat(parts).toString('utf8');
}

/** One chat-completion event of a streamed reply, as an OpenAI-compatible server writes it. */
export const sse = (delta) => `data: ${JSON.stringify({ choices: [{ index: 0, delta }] })}\n\n`;

/** The secret the test session's keyring holds for our service under `account`, or null. */
export function secretOf(account) {
  try {
    return execFileSync('secret-tool', ['lookup', 'service', 'quorvel', 'account', account], { encoding: 'utf8' });
  } catch {
    return null;
  }
}

/** Removes the secret stored under `account`, if there is one. */
export function clearSecret(account) {
  try {
    execFileSync('secret-tool', ['clear', 'service', 'quorvel', 'account', account]);
  } catch {
    // nothing stored
  }
}

/**
 * Gives the form field `css` names the value `value` as the user would: through the element's
 * own value setter, which React's change tracking sees, then "change" on a select, else "input".
 */
export function setFieldValue(driver, css, value) {
  return driver.executeScript(
    `const field = document.querySelector(arguments[0]);
     const proto = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype
       : field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, 'value').set.call(field, arguments[1]);
     field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));`,
    css,
    value,
  );
}

/** Reloads the page and waits until it has mounted again (the stores read what was seeded). */
export async function reloadPage(driver) {
  await driver.navigate().refresh();
  await waitFor('the page', () => driver.executeScript("return document.getElementById('root')?.childElementCount > 0"));
}

/** Polls `fn` every 100 ms until it gives a truthy value, which it returns. */
export async function waitFor(what, fn, ms = PATIENCE_MS) {
  const deadline = Date.now() + ms;
  const poll = settling(fn);
  let last;
  while (Date.now() < deadline) {
    last = await poll();
    if (last) return last;
    await sleep(100);
  }
  assert.fail(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, child) {
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

// The program runs as a child of the driver; its own helpers (web process) are its children.
function descendants(pid) {
  let kids = [];
  try {
    kids = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
  return kids.flatMap((k) => [k, ...descendants(k)]);
}

/**
 * Fills the page's local storage to its quota: large pieces first, then ever smaller ones, so
 * that not even a short new text fits. Gives the number of filler keys for `removeFillers`.
 */
export function fillLocalStorage(driver) {
  return driver.executeScript(`
    let n = 0;
    for (let size = 256 * 1024; size >= 1; size = Math.floor(size / 4)) {
      const chunk = 'x'.repeat(size);
      try { for (;;) localStorage.setItem('filler-' + n++, chunk); } catch { /* full at this size */ }
    }
    return n;`);
}

export const removeFillers = (driver, count) =>
  driver.executeScript('for (let n = 0; n < arguments[0]; n++) localStorage.removeItem("filler-" + n);', count);

/** Whether a process with this id is still there (a zombie counts). */
export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export function makeProfile() {
  const root = mkdtempSync(path.join(tmpdir(), 'quorvel-e2e-'));
  const config = path.join(root, 'config');
  const downloads = path.join(root, 'Downloads');
  mkdirSync(config);
  mkdirSync(downloads);
  // The Downloads folder as the desktop's user-dirs file names it.
  writeFileSync(path.join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return {
    root,
    data: path.join(root, 'data'),
    cache: path.join(root, 'cache'),
    config,
    downloads,
    remove() {
      try {
        rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {
        // a helper process that outlived the program may still write there
      }
    },
  };
}

/**
 * Makes a stand-in for the system browser the desktop's default https handler in `profile`
 * (before the program starts): it writes each address it is asked to open to a log.
 * `opened()` gives the addresses asked for so far, in order.
 */
export function browserStandIn(profile) {
  const log = path.join(profile.root, 'browser.log');
  const script = path.join(profile.root, 'browser.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  mkdirSync(path.join(profile.data, 'applications'), { recursive: true });
  writeFileSync(
    path.join(profile.data, 'applications', 'e2e-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=${script} %u\nMimeType=x-scheme-handler/https;\n`,
  );
  writeFileSync(path.join(profile.config, 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=e2e-browser.desktop\n');
  return { opened: () => (existsSync(log) ? readFileSync(log, 'utf8').split('\n').filter(Boolean) : []) };
}

/**
 * Starts the program under WebDriver; `profile` fixes its XDG data and cache folders. `binary`
 * starts another copy of the program than the one built; `acceptInsecureCerts` lets its web view
 * take a test server's own certificate; with `cpus` (a CPU list as taskset takes it), the program
 * runs on those CPUs alone.
 */
export async function startApp(profile, { navigate = true, binary = BINARY, acceptInsecureCerts = false, cpus } = {}) {
  const port = await freePort();
  const env = {
    ...process.env,
    XDG_DATA_HOME: profile.data,
    XDG_CACHE_HOME: profile.cache,
    XDG_CONFIG_HOME: profile.config,
  };
  const driverArgs = [`--port=${port}`, '--host=127.0.0.1'];
  // The driver starts the program, which keeps the driver's CPUs.
  const [command, args] = cpus === undefined ? [DRIVER, driverArgs] : ['taskset', ['-c', String(cpus), DRIVER, ...driverArgs]];
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let driverLog = '';
  child.stdout.on('data', (d) => (driverLog += d));
  child.stderr.on('data', (d) => (driverLog += d));
  await waitForDriver(port, child);
  let driver;
  try {
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'Quorvel',
        'webkitgtk:browserOptions': { binary, args: [] },
        ...(acceptInsecureCerts && { acceptInsecureCerts }),
      })
      .build();
  } catch (error) {
    child.kill();
    throw new Error(`session did not start: ${error.message}\n${driverLog}`);
  }
  // A script that waits in the page (for a stream's last event, say) is limited by its own
  // guard of PATIENCE_MS, not by the driver's 30 s default.
  await driver.manage().setTimeouts({ script: 2 * PATIENCE_MS });
  const app = {
    driver,
    /** The program's process ids (the program and its helper processes). */
    pids() {
      return descendants(child.pid);
    },
    async stop() {
      const pids = descendants(child.pid);
      try {
        await driver.quit();
      } catch {
        // the program may already be gone
      }
      // Let the program end by itself (closing its window), so storage is flushed as on
      // a user's quit; only then stop the driver.
      const deadline = Date.now() + PATIENCE_MS;
      while (Date.now() < deadline && pids.some(alive)) await sleep(100);
      child.kill();
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    },
    /** Calls a host command through the page's host object; never throws. */
    async invoke(command, args = {}) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const host = window.__QUORVEL_HOST__;
         if (!host) { done({ ok: false, value: 'no host object' }); return; }
         host.invoke(arguments[0], arguments[1]).then(
           (value) => done({ ok: true, value }),
           (value) => done({ ok: false, value }));`,
        command,
        args,
      );
    },
  };
  if (navigate) {
    await driver.get(START_URL);
    // Loaded: the document is complete and the page has mounted into #root.
    await driver.wait(
      async () =>
        driver.executeScript(
          "const root = document.getElementById('root'); return document.readyState === 'complete' && !!root && root.childElementCount > 0;",
        ),
      PATIENCE_MS,
    );
  }
  return app;
}

// Runs every tidy-up step, even after one of them failed, and gives back what failed.
async function tidy(steps) {
  const faults = [];
  for (const step of steps) {
    try {
      await step();
    } catch (error) {
      faults.push(error);
    }
  }
  return faults;
}

function tidyFault(faults) {
  return faults.length === 1 ? faults[0] : new AggregateError(faults, 'tidying up after the test failed');
}

/**
 * Runs `body`, then the tidy-up `steps` in order whatever happened. When `body` failed, its
 * own error is what the caller sees (a step that fails as well is only logged); otherwise a
 * failed step fails the call.
 */
export async function tidyAfter(body, steps) {
  let result;
  try {
    result = await body();
  } catch (error) {
    for (const fault of await tidy(steps)) console.error('while tidying up after a failure:', fault);
    throw error;
  }
  const faults = await tidy(steps);
  if (faults.length) throw tidyFault(faults);
  return result;
}

/** One profile for all the tests of a file (each starting its own program), removed after the last. */
export function useProfile() {
  const profile = makeProfile();
  after(() => profile.remove());
  return profile;
}

/** Runs `body(profile)` on a fresh profile and removes it afterwards. */
export function withProfile(body) {
  const profile = makeProfile();
  return tidyAfter(() => body(profile), [() => profile.remove()]);
}

/**
 * Runs `body(app)` with the program started on `profile`, or on a fresh profile removed
 * afterwards when only `body` is given, and stops the program afterwards.
 */
export async function withApp(profile, body) {
  if (typeof profile === 'function') return withProfile((own) => withApp(own, profile));
  const app = await startApp(profile);
  return tidyAfter(() => body(app), [() => app.stop()]);
}

/**
 * One program for all the tests of a file: started on a fresh profile before the first test,
 * stopped and its folders removed after the last. `setup(profile, handle)` runs first, to
 * write files into the profile or start stand-in servers (`handle.defer(fn)` closes them
 * afterwards), and `ready(handle)` once the program is up; `options` go to startApp. The
 * handle stands for the running program (driver, pids, invoke) and survives `restart()`.
 * Hooks at the top of a file all start at once, so what needs the running program belongs in
 * `ready`, not in a `before` of the file's own.
 */
export function useApp({ setup, ready, ...options } = {}) {
  let current = null;
  const deferred = [];
  const running = () => {
    if (!current) throw new Error('the program is not running');
    return current;
  };
  const handle = {
    profile: null,
    get driver() {
      return running().driver;
    },
    pids: () => running().pids(),
    invoke: (command, args) => running().invoke(command, args),
    defer(step) {
      deferred.push(step);
    },
    async stop() {
      const app = current;
      current = null;
      await app?.stop();
    },
    /** Stops the program and starts it again on the same profile. */
    async restart(again = options) {
      await handle.stop();
      current = await startApp(handle.profile, again);
    },
  };
  before(async () => {
    handle.profile = makeProfile();
    await setup?.(handle.profile, handle);
    current = await startApp(handle.profile, options);
    await ready?.(handle);
  });
  after(async () => {
    const faults = await tidy([() => handle.stop(), () => handle.profile?.remove(), ...deferred.map((step) => () => step())]);
    if (faults.length) throw tidyFault(faults);
  });
  return handle;
}
