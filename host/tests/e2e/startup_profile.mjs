// Prints where the page's start-up time goes (not a test: nothing here asserts a time).
//   scripts/with-services node host/tests/e2e/startup_profile.mjs [RUNS]
// with QUORVEL_AUTOMATION_BINARY set. For each run, on a fresh profile: the process start,
// then the page's own clock from the start of its navigation: the document's response, the
// start-up script, the shell's first commit, the browser's first paint, the first frame seen
// settled on screen, and the WebGL sky ready; plus each script and style file's load.
import { readFileSync } from 'node:fs';
import { startApp, makeProfile } from './harness.mjs';

const runs = Number(process.argv[2] ?? 3);

function processStartEpochMs(pid) {
  // Field 22 of /proc/PID/stat: start time in clock ticks after boot.
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticks = Number(fields[19]);
  const btime = Number(/^btime (\d+)$/m.exec(readFileSync('/proc/stat', 'utf8'))[1]);
  return btime * 1000 + (ticks * 1000) / 100;
}

function commOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

const rows = [];
for (let i = 0; i < runs; i++) {
  const profile = makeProfile();
  const app = await startApp(profile);
  try {
    // Wait for the sky (or give up after 15 s: no WebGL here).
    const entries = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const started = performance.now();
      const poll = () => {
        const ready = performance.getEntriesByName('quorvel:scene-ready').length > 0;
        if (ready || performance.now() - started > 15000) {
          const nav = performance.getEntriesByType('navigation')[0] || {};
          done({
            timeOrigin: performance.timeOrigin,
            nav: { responseEnd: nav.responseEnd, domInteractive: nav.domInteractive, domContentLoaded: nav.domContentLoadedEventEnd, load: nav.loadEventEnd },
            marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
            paint: performance.getEntriesByType('paint').map((p) => [p.name, p.startTime]),
            resources: performance.getEntriesByType('resource').map((r) => [r.name.replace(/^.*\\//, ''), r.startTime, r.responseEnd]),
          });
        } else setTimeout(poll, 50);
      };
      poll();`);
    const program = app.pids().find((p) => commOf(p).startsWith('quorvel'));
    const processStart = program ? processStartEpochMs(program) : null;
    rows.push({ ...entries, processToNavigation: processStart ? Math.round(entries.timeOrigin - processStart) : null });
  } finally {
    await app.stop();
    profile.remove();
  }
}

const fmt = (ms) => (typeof ms === 'number' ? ms.toFixed(0).padStart(6) + ' ms' : '     -   ');
rows.forEach((r, i) => {
  console.log(`run ${i + 1}: process start -> navigation start ${r.processToNavigation ?? '?'} ms (includes the driver's session set-up)`);
  console.log(`  ${fmt(r.nav.responseEnd)}  document received`);
  console.log(`  ${fmt(r.nav.domInteractive)}  document parsed`);
  for (const [name, start, end] of r.resources) console.log(`  ${fmt(start)} .. ${fmt(end)}  load ${name}`);
  const points = [...r.marks.map(([n, t]) => [n.replace(/^quorvel:/, ''), t]), ...r.paint, ['DOMContentLoaded done', r.nav.domContentLoaded], ['load done', r.nav.load]];
  points.sort((a, b) => a[1] - b[1]);
  for (const [name, t] of points) console.log(`  ${fmt(t)}  ${name}`);
});
