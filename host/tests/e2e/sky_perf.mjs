// Prints what the home view's animated sky costs, beside the article screen and a bare web view
// (not a test: nothing here asserts a time).
//   scripts/with-services node host/tests/e2e/sky_perf.mjs [OTHER_AUTOMATION_BINARY ...]
// with QUORVEL_AUTOMATION_BINARY set by hand. Each build given (the one in the variable first,
// then the others) is started in turn, A B A B, ROUNDS times (2 unless set); in each start the
// home view and the article screen are measured in turn, twice. Each figure is given as the
// range over all its measurements, per build, side by side:
//  - CPU of the web process over 5 s idle (and the frames of the sky drawn meanwhile);
//  - the 1 MB bridge round trip (gzh_wrap_preview), median of BRIDGE_CALLS calls (40 unless set);
//  - the longest page-thread stall over 5 s (a timer-gap probe: the longest time between two
//    zero-delay timers).
// The bare web view (quorvel_bare_view beside the first build's product binary, built with
// QUORVEL_BENCH) gives the floor of the machine's web process CPU.
// Other work on the machine moves every figure: the builds alternate so that it falls on both.
// With QUORVEL_PERF_ONLY=focus it prints instead what the idle home view costs with its window
// focused and with another window focused (FOCUS_SECONDS each, 10 unless set, twice a start):
// the program's own process, its web process, both, and the sky's frames a second.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { startApp, makeProfile, sleep, BINARY, PRODUCT_BINARY } from './harness.mjs';
import { openArticleScreen } from './article_helpers.mjs';
import { mainWindowId } from './nativeDialogs.mjs';
import { otherWindow } from './other_window.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 2);
const BRIDGE_CALLS = Number(process.env.BRIDGE_CALLS ?? 40);
const CPU_SECONDS = 5;
const FOCUS_ONLY = process.env.QUORVEL_PERF_ONLY === 'focus';
const FOCUS_SECONDS = Number(process.env.FOCUS_SECONDS ?? 10);
const TICKS = 100; // clock ticks per second of /proc/<pid>/stat on Linux

const builds = [BINARY, ...process.argv.slice(2)];

function children(pid) {
  try {
    const kids = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
    return kids.flatMap((k) => [k, ...children(k)]);
  } catch {
    return [];
  }
}

function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]); // utime, stime
  } catch {
    return 0;
  }
}

const isWebProcess = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces');
  } catch {
    return false;
  }
};

const isProgram = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('quorvel');
  } catch {
    return false;
  }
};

/** Percent of one core each group of process ids used over the same `seconds`. */
async function cpuOver(seconds, ...groups) {
  const sums = () => groups.map((group) => group.reduce((s, p) => s + cpuTicks(p), 0));
  const t0 = performance.now();
  const c0 = sums();
  await sleep(seconds * 1000);
  const c1 = sums();
  const wall = (performance.now() - t0) / 1000;
  return groups.map((_, i) => ((c1[i] - c0[i]) / TICKS / wall) * 100);
}

/** Percent of one core the web processes among `pids()` used over CPU_SECONDS. */
async function webProcessCpu(pids) {
  const [cpu] = await cpuOver(CPU_SECONDS, pids().filter(isWebProcess));
  return cpu;
}

// Counts the star draws (one per frame of the sky) from here on.
const COUNT_FRAMES = `
  if (!window.__skyFrames) {
    window.__skyFrames = { n: 0 };
    for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
      const draw = proto.drawArrays;
      proto.drawArrays = function (mode, first, count) {
        if (mode === this.POINTS) window.__skyFrames.n++;
        return draw.call(this, mode, first, count);
      };
    }
  }`;

const STALL = `const done = arguments[arguments.length - 1];
  let last = performance.now(); let longest = 0; const t0 = last;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (now - t0 < 5000) setTimeout(tick, 0); else done(longest);
  };
  setTimeout(tick, 0);`;

const ROUND_TRIP = `const done = arguments[arguments.length - 1];
  const calls = arguments[0];
  const html = 'a'.repeat(1 << 20);
  const host = window.__QUORVEL_HOST__;
  (async () => {
    const times = [];
    for (let i = 0; i <= calls; i++) {
      const t0 = performance.now();
      await host.invoke('gzh_wrap_preview', { html, title: 't' });
      times.push(performance.now() - t0);
    }
    times.shift(); // the first call warms up
    times.sort((a, b) => a - b);
    done(times[times.length >> 1]);
  })().catch((e) => done('failed: ' + e));`;

async function openHome(app) {
  const nav = await app.driver.findElement({ xpath: "//nav//button[contains(., '灵感') or contains(., 'Inspiration')]" });
  await nav.click();
  await app.driver.wait(async () => app.driver.executeScript("return !!document.querySelector('.deep-space-background canvas')"), 60000);
}

async function measure(app, screen) {
  const frames0 = await app.driver.executeScript('return window.__skyFrames.n');
  const t0 = performance.now();
  const cpu = await webProcessCpu(() => app.pids());
  const fps = ((await app.driver.executeScript('return window.__skyFrames.n')) - frames0) / ((performance.now() - t0) / 1000);
  const stall = await app.driver.executeAsyncScript(STALL);
  const trip = await app.driver.executeAsyncScript(ROUND_TRIP, BRIDGE_CALLS);
  return { screen, cpu, fps, stall, trip };
}

async function runOnce(binary) {
  const profile = makeProfile();
  const app = await startApp(profile, { binary });
  const out = [];
  try {
    await app.driver.manage().setTimeouts({ script: 600000 });
    await app.driver.manage().window().setRect({ width: 1440, height: 1000 });
    // The counter goes in while the sky is away; coming back builds the sky afresh.
    await openArticleScreen(app);
    await app.driver.executeScript(COUNT_FRAMES);
    for (let i = 0; i < 2; i++) {
      await openHome(app);
      await sleep(3000);
      out.push(await measure(app, 'home'));
      await openArticleScreen(app);
      await sleep(2000);
      out.push(await measure(app, 'article'));
    }
  } finally {
    await app.stop();
    profile.remove();
  }
  return out;
}

/** The program's and its web process's CPU and the sky's frames a second over FOCUS_SECONDS. */
async function measureFocus(app, screen) {
  const frames0 = await app.driver.executeScript('return window.__skyFrames.n');
  const t0 = performance.now();
  const pids = app.pids();
  const [host, web] = await cpuOver(FOCUS_SECONDS, pids.filter(isProgram), pids.filter(isWebProcess));
  const fps = ((await app.driver.executeScript('return window.__skyFrames.n')) - frames0) / ((performance.now() - t0) / 1000);
  return { screen, host, web, both: host + web, fps };
}

async function runFocus(binary) {
  const profile = makeProfile();
  const app = await startApp(profile, { binary });
  const out = [];
  let other = null;
  try {
    await app.driver.manage().window().setRect({ width: 1440, height: 1000 });
    await openArticleScreen(app);
    await app.driver.executeScript(COUNT_FRAMES);
    await openHome(app);
    other = await otherWindow();
    const main = mainWindowId(app.pids());
    const focusMain = () => execFileSync('xdotool', ['windowfocus', '--sync', main]);
    for (let i = 0; i < 2; i++) {
      focusMain();
      await sleep(3000);
      out.push(await measureFocus(app, 'focused'));
      other.focus();
      await sleep(3000);
      out.push(await measureFocus(app, 'unfocused'));
    }
  } finally {
    other?.close();
    await app.stop();
    profile.remove();
  }
  return out;
}

async function bareViewCpu() {
  const reference = path.join(path.dirname(PRODUCT_BINARY ?? BINARY), 'quorvel_bare_view');
  if (!existsSync(reference)) return null;
  const profile = makeProfile();
  const child = spawn(reference, [], {
    stdio: 'ignore',
    env: { ...process.env, XDG_DATA_HOME: profile.data, XDG_CACHE_HOME: profile.cache, XDG_CONFIG_HOME: profile.config },
  });
  try {
    const deadline = Date.now() + 30000;
    while (Date.now() < deadline && !children(child.pid).some(isWebProcess)) await sleep(100);
    await sleep(3000);
    return await webProcessCpu(() => children(child.pid));
  } finally {
    child.kill();
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    profile.remove();
  }
}

const results = builds.map(() => []);
const bare = [];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');
const range = (xs, digits) => {
  if (!xs.length) return '';
  const lo = Math.min(...xs).toFixed(digits);
  const hi = Math.max(...xs).toFixed(digits);
  return lo === hi ? lo : `${lo}–${hi}`;
};
const of = (i, screen, key) => results[i].filter((r) => r.screen === screen).map((r) => r[key]);

if (FOCUS_ONLY) {
  const loadBefore = load();
  for (let round = 0; round < ROUNDS; round++) {
    for (const [i, binary] of builds.entries()) {
      results[i].push(...(await runFocus(binary)));
      console.error(`round ${round + 1}, build ${String.fromCharCode(65 + i)} done`);
    }
  }
  console.log(`builds: ${builds.map((b, i) => `${String.fromCharCode(65 + i)} = ${b}`).join('; ')}`);
  console.log(`${ROUNDS} rounds A B A B, each start measuring the idle home view focused and with another window focused, twice; 1440x1000 window; ${FOCUS_SECONDS} s per figure`);
  console.log(`load average (1, 5, 15 min): ${loadBefore} at the start, ${load()} at the end`);
  console.log('');
  const head = ['figure', ...builds.flatMap((_, i) => [`${String.fromCharCode(65 + i)}: focused`, `${String.fromCharCode(65 + i)}: another window focused`])];
  console.log(`| ${head.join(' | ')} |`);
  console.log(`|${head.map(() => '---').join('|')}|`);
  for (const [name, key, digits, unit] of [
    ['program (host) CPU', 'host', 1, '% of one core'],
    ['web process CPU', 'web', 1, '% of one core'],
    ['host + web', 'both', 1, '% of one core'],
    ['sky frames', 'fps', 1, 'a second'],
  ]) console.log(`| ${name} | ${builds.flatMap((_, i) => ['focused', 'unfocused'].map((s) => `${range(of(i, s, key), digits)} ${unit}`)).join(' | ')} |`);
  process.exit(0);
}

for (let round = 0; round < ROUNDS; round++) {
  for (const [i, binary] of builds.entries()) {
    results[i].push(...(await runOnce(binary)));
    console.error(`round ${round + 1}, build ${String.fromCharCode(65 + i)} done`);
  }
  const b = await bareViewCpu();
  if (b !== null) bare.push(b);
}

console.log(`builds: ${builds.map((b, i) => `${String.fromCharCode(65 + i)} = ${b}`).join('; ')}`);
console.log(`${ROUNDS} rounds A B A B, each start measuring home and article twice; 1440x1000 window; ${CPU_SECONDS} s per CPU figure; round trips: median of ${BRIDGE_CALLS} calls`);
console.log('');
const head = ['figure', ...builds.flatMap((_, i) => [`${String.fromCharCode(65 + i)}: home view, idle`, `${String.fromCharCode(65 + i)}: article screen, idle`]), 'bare web view'];
console.log(`| ${head.join(' | ')} |`);
console.log(`|${head.map(() => '---').join('|')}|`);
const row = (name, key, digits, unit, extra = '') =>
  console.log(
    `| ${name} | ${builds.flatMap((_, i) => ['home', 'article'].map((s) => `${range(of(i, s, key), digits)} ${unit}${s === 'home' && key === 'cpu' ? ` (${range(of(i, s, 'fps'), 1)} frames per second)` : ''}`)).join(' | ')} | ${extra} |`,
  );
row('web process CPU', 'cpu', 1, '% of one core', bare.length ? `${range(bare, 1)} % of one core` : 'not built');
row('bridge 1 MB round trip', 'trip', 0, 'ms');
row('longest page-thread stall in 5 s', 'stall', 0, 'ms');
