// Prints the fresh memory pages (minor page faults) the program's own process takes for one
// large article render called from the page (not a test: nothing here asserts a figure).
//   scripts/with-services node host/tests/e2e/render_faults.mjs [OTHER_AUTOMATION_BINARY]
// with QUORVEL_AUTOMATION_BINARY set by hand; each build is started in turn, A B A B (ROUNDS,
// 2 unless set). In each start an article of about 1 MB is rendered CALLS times (20 unless set)
// after 3 warm-up calls, on the article screen; the figure is the median of the program
// process's minor faults per call, read from /proc around each call.
import { readFileSync } from 'node:fs';
import { startApp, makeProfile, BINARY } from './harness.mjs';
import { openArticleScreen } from './article_helpers.mjs';

const ROUNDS = Number(process.env.ROUNDS ?? 2);
const CALLS = Number(process.env.CALLS ?? 20);
const builds = [BINARY, ...process.argv.slice(2)];

function minorFaults(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[7]);
}

const ARTICLE = `const parts = ['# 一篇长文'];
  const bytes = () => new TextEncoder().encode(parts.join('\\n\\n')).length;
  for (let n = 1; n % 100 !== 0 || bytes() < arguments[0]; n++) {
    parts.push('## 第 ' + n + ' 节', '这是第 ' + n + ' 段，含有**加粗**、*斜体*、\`行内代码\`和[链接](https://example.com/' + n + ')。', '- 要点一\\n- 要点二', '> 引用的一句话。');
  }
  window.__article = parts.join('\\n\\n');
  return bytes();`;

const RENDER = `const done = arguments[arguments.length - 1];
  window.__QUORVEL_HOST__.invoke('gzh_render', { args: { markdown: window.__article, theme_id: 'default', keyword_mode: 'heuristic',
    author: '', bio: '', fullwidth_punct: false, auto_number: false, toc: false, ai_keywords: [], theme_override: null } })
    .then((r) => done(r.html.length), (e) => done('failed: ' + e));`;

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const results = builds.map(() => []);
let html = 0;
for (let round = 0; round < ROUNDS; round++) {
  for (const [i, binary] of builds.entries()) {
    const profile = makeProfile();
    const app = await startApp(profile, { binary });
    try {
      await app.driver.manage().setTimeouts({ script: 300000 });
      // On the article screen nothing animates: frames handed to the window would fault pages too.
      await openArticleScreen(app);
      const chars = await app.driver.executeScript(ARTICLE, 1 << 20);
      // The program is the driver's child whose own children are its helper processes.
      const program = app.pids().find((pid) => readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('quorvel'));
      const faults = [];
      for (let c = 0; c < CALLS + 3; c++) {
        const before = minorFaults(program);
        html = await app.driver.executeAsyncScript(RENDER);
        if (c >= 3) faults.push(minorFaults(program) - before);
      }
      results[i].push(median(faults));
      console.error(`round ${round + 1}, build ${String.fromCharCode(65 + i)}: ${chars} bytes of Markdown, ${html} of html; faults per call ${faults.join(' ')}`);
    } finally {
      await app.stop();
      profile.remove();
    }
  }
}
for (const [i, b] of builds.entries()) {
  console.log(`${String.fromCharCode(65 + i)} (${b}): fresh pages per 1 MB render, median per start: ${results[i].join(', ')}`);
}
