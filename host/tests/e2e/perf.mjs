// Prints performance figures of the real program (not a test: nothing here asserts a time).
//   scripts/with-services node host/tests/e2e/perf.mjs
// with QUORVEL_PRODUCT_BINARY and QUORVEL_AUTOMATION_BINARY set (ctest sets them for the
// e2e tests; set them by hand here).
//  - cold start to first paint of the page, median of 5 starts, each with fresh storage
//  - the same as a ratio to a bare GTK + WebKitGTK window showing one small page
//    (quorvel_bare_view, built beside the program), started in turn A B A B, on an idle
//    machine and with one busy process per core: the median of the pair ratios
//  - resident memory of the program and its web processes after 5 s idle
//  - bridge round trip (page -> host -> page) for 1 KB and 1 MB payloads
// QUORVEL_PERF_ONLY=bridge prints the round trips alone, e.g. to compare two builds A B A B:
//   for b in A B A B; do QUORVEL_PERF_ONLY=bridge QUORVEL_AUTOMATION_BINARY=$b node perf.mjs; done
// The round trips are timed on the home view (its animated sky keeps the page busy);
// QUORVEL_PERF_SCREEN=article times them on the article screen instead.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { cpus } from 'node:os';
import path from 'node:path';
import { startApp, makeProfile, PRODUCT_BINARY } from './harness.mjs';
import { openArticleScreen } from './article_helpers.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
// The value that a share `p` of the samples lies below.
const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * p)];

function probe(idleSeconds) {
  const profile = makeProfile();
  try {
    const out = execFileSync('python3', [path.join(import.meta.dirname, 'first_paint.py'), PRODUCT_BINARY, String(idleSeconds)], {
      encoding: 'utf8',
      env: { ...process.env, XDG_DATA_HOME: profile.data, XDG_CACHE_HOME: profile.cache, XDG_CONFIG_HOME: profile.config },
    });
    return JSON.parse(out);
  } finally {
    profile.remove();
  }
}

if (process.env.QUORVEL_PERF_ONLY !== 'bridge') {
  const paints = [];
  for (let i = 0; i < 5; i++) paints.push(probe(0).first_paint_ms);
  console.log(`cold start to first paint: median ${median(paints)} ms (runs: ${paints.join(', ')} ms)`);

  const REFERENCE = path.join(path.dirname(PRODUCT_BINARY), 'quorvel_bare_view');
  if (existsSync(REFERENCE)) {
    for (const load of [0, cpus().length]) {
      const r = JSON.parse(
        execFileSync('python3', [path.join(import.meta.dirname, 'first_paint.py'), PRODUCT_BINARY, '--reference', REFERENCE, '--pairs', '5', '--load', String(load)], {
          encoding: 'utf8',
        }),
      );
      const runs = r.pairs.map((p) => `${p.program}/${p.reference}`).join(', ');
      console.log(
        `first paint against a bare web view, ${load} busy processes: ratio ${r.ratio_median}x (median of pairs; ` +
          `program ${r.program_median_ms} ms, bare view ${r.reference_median_ms} ms; pairs: ${runs} ms)`,
      );
    }
  } else {
    console.log(`first paint against a bare web view: ${REFERENCE} is not built (QUORVEL_BENCH=ON builds it)`);
  }

  const memory = probe(5).rss_kib ?? {};
  let total = 0;
  for (const [proc, kib] of Object.entries(memory)) {
    total += kib;
    console.log(`idle resident memory: ${proc} ${(kib / 1024).toFixed(1)} MiB`);
  }
  console.log(`idle resident memory: all processes ${(total / 1024).toFixed(1)} MiB`);
}

const profile = makeProfile();
const app = await startApp(profile);
try {
  const screen = process.env.QUORVEL_PERF_SCREEN === 'article' ? 'article screen' : 'home view';
  if (screen === 'article screen') await openArticleScreen(app);
  // On a busy machine the large round trips can outlast the driver's default script timeout.
  await app.driver.manage().setTimeouts({ script: 300000 });
  // The page's clock ticks in whole milliseconds, so each small sample times a batch of calls.
  // A large call's time varies with the collections and fresh memory pages it meets, so its
  // median is taken over many calls.
  for (const [label, size, batch, samples] of [['1 KB', 1024, 50, 20], ['1 MB', 1024 * 1024, 1, 200]]) {
    const r = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const size = arguments[0];
       const batch = arguments[1];
       const samples = arguments[2];
       const html = 'a'.repeat(size);
       const host = window.__QUORVEL_HOST__;
       const times = [];
       (async () => {
         let answered = 0;
         for (let i = 0; i <= samples; i++) {
           const t0 = performance.now();
           for (let j = 0; j < batch; j++) {
             const page = await host.invoke('gzh_wrap_preview', { html, title: 't' });
             answered = page.length;
           }
           times.push((performance.now() - t0) / batch);
         }
         times.shift();  // the first call warms up
         done({ times, answered });
       })().catch((e) => done({ error: String(e) }));`,
      size,
      batch,
      samples,
    );
    if (r.error) {
      console.log(`bridge round trip ${label}: failed: ${r.error}`);
      continue;
    }
    console.log(
      `bridge round trip ${label} on the ${screen} (gzh_wrap_preview, ${r.answered} characters back): median ${median(r.times).toFixed(2)} ms, ` +
        `90th percentile ${percentile(r.times, 0.9).toFixed(2)} ms, min ${Math.min(...r.times).toFixed(2)} ms, max ${Math.max(...r.times).toFixed(2)} ms over ${r.times.length} samples of ${batch} call(s)`,
    );
  }
} finally {
  await app.stop();
  profile.remove();
}
