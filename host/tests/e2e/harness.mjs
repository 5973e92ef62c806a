// Drives the automation build of Quorvel through WebKitWebDriver with selenium-webdriver.
// Each session gets its own data and cache folders unless a test hands it the ones of an
// earlier session (to check what survives a restart).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

const webDir = process.env.QUORVEL_WEB_DIR ?? path.resolve(import.meta.dirname, '../../../web');
const require = createRequire(path.join(webDir, 'package.json'));
const { Builder, By, Key, until } = require('selenium-webdriver');
export { By, Key, until };

export const BINARY = process.env.QUORVEL_AUTOMATION_BINARY;
export const PRODUCT_BINARY = process.env.QUORVEL_PRODUCT_BINARY;
const DRIVER = process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver';
export const START_URL = 'app://localhost/index.html';

if (!BINARY) throw new Error('QUORVEL_AUTOMATION_BINARY is not set (run through ctest)');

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
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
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

function alive(pid) {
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

/** Starts the program under WebDriver; `profile` fixes its XDG data and cache folders. */
export async function startApp(profile, { navigate = true } = {}) {
  const port = await freePort();
  const env = {
    ...process.env,
    XDG_DATA_HOME: profile.data,
    XDG_CACHE_HOME: profile.cache,
    XDG_CONFIG_HOME: profile.config,
  };
  const child = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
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
        'webkitgtk:browserOptions': { binary: BINARY, args: [] },
      })
      .build();
  } catch (error) {
    child.kill();
    throw new Error(`session did not start: ${error.message}\n${driverLog}`);
  }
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
      const deadline = Date.now() + 10000;
      while (Date.now() < deadline && pids.some(alive)) await new Promise((r) => setTimeout(r, 100));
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
      10000,
    );
  }
  return app;
}
