// The engine against a common JavaScript pipeline for the same job: markdown-it turns the
// benchmark corpora into HTML, and juice inlines a 40-rule stylesheet made from the benchmark
// theme into it, so that both sides end with inline-styled article HTML. Prints MiB/s of each
// (Markdown bytes in, as engine_bench counts them) and how many times faster the engine is.
//
//   cd engine/bench/compare && npm ci && node compare.mjs
//
// Environment: QUORVEL_BUILD (default build/release at the top of the tree), RUNS (timed
// renders per corpus and side, default 5; the figure is their median).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import juice from 'juice';
import MarkdownIt from 'markdown-it';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.env.QUORVEL_BUILD ?? path.join(here, '../../../build/release'));
const runs = Math.max(1, Number.parseInt(process.env.RUNS ?? '5', 10) || 5);
const dumpTool = path.join(build, 'engine/engine_corpus_dump');
const benchTool = path.join(build, 'engine/engine_bench');
const MiB = 1024 * 1024;

// Forty rules in the benchmark theme's colours and sizes, covering what the article uses.
function themeStylesheet(t) {
  const rules = [
    ['body', `font-family:-apple-system,'PingFang SC','Microsoft YaHei',sans-serif;color:${t.body_color}`],
    ['h1', `font-size:${t.h1_font_size}px;font-weight:${t.h1_font_weight};color:${t.title_color};line-height:1.4;margin:0 0 8px`],
    ['h2', `font-size:${t.h2_font_size}px;font-weight:${t.h2_font_weight};color:${t.title_color};line-height:1.4;margin:34px 0 16px`],
    ['h2', `border-top:3px solid ${t.primary};padding-top:10px`],
    ['h3', `font-size:${t.h3_font_size}px;font-weight:${t.h3_font_weight};color:${t.title_color};line-height:1.5`],
    ['h3', `border-left:4px solid ${t.primary};padding-left:12px;margin:24px 0 12px`],
    ['h4, h5, h6', `font-size:${t.body_font_size}px;font-weight:700;color:${t.dark_text}`],
    ['p', `margin:0 0 18px;font-size:${t.body_font_size}px;line-height:1.9;color:${t.body_color}`],
    ['strong', `color:${t.primary};font-weight:700`],
    ['em', `font-style:italic;color:${t.dark_text}`],
    ['s, del', `text-decoration:line-through;color:#9CA3AF`],
    ['mark', `background:linear-gradient(transparent 60%, ${t.light_tag} 60%);font-weight:600`],
    ['u', t.underline_css],
    ['a', `color:${t.primary};text-decoration:none;border-bottom:1px solid ${t.rule_color}`],
    ['code', `background:#F1F5F9;color:${t.primary};padding:1px 6px;border-radius:4px`],
    ['code', `font-family:'SF Mono',Consolas,Monaco,monospace;font-size:14px`],
    ['pre', `margin:0 0 20px;border-radius:8px;overflow:hidden;background:#1E293B;padding:11px 14px`],
    ['pre code', `background:transparent;color:#E2E8F0;padding:0;font-size:13px;line-height:1.6`],
    ['blockquote', `margin:0 0 28px;background:${t.light_bg};border-left:4px solid ${t.primary}`],
    ['blockquote', `border-radius:0 10px 10px 0;padding:18px 22px`],
    ['blockquote p', `margin:0;font-size:${t.quote_font_size}px;font-weight:700;color:${t.title_color}`],
    ['ul', `margin:0 0 8px;padding-left:18px`],
    ['ol', `margin:0 0 8px;padding-left:22px`],
    ['li', `margin:0 0 10px;font-size:${t.list_font_size}px;line-height:1.9;color:${t.body_color}`],
    ['li::marker', `color:${t.primary};font-weight:700`],
    ['li p', `margin:0`],
    ['table', `width:100%;border-collapse:collapse;margin:0 0 24px`],
    ['thead', `background:${t.primary}`],
    ['th', `font-weight:800;color:#fff;background:${t.primary};padding:6px 10px`],
    ['th', `border-radius:6px;text-align:left`],
    ['td', `color:${t.body_color};background:${t.light_bg};padding:6px 10px`],
    ['tr:nth-child(2n) td', `background:#FFF`],
    ['img', `max-width:100%;height:auto;display:block;margin:0 auto;border-radius:8px`],
    ['p img', `box-shadow:0 4px 12px -2px rgba(0,0,0,0.08)`],
    ['hr', `margin:28px auto;width:40px;height:3px;border:0;border-radius:2px`],
    ['hr', `background:${t.primary};opacity:0.5`],
    ['h2 strong', `color:${t.title_color}`],
    ['p code', `word-break:break-all`],
    ['blockquote strong', `color:${t.primary}`],
    ['table code', `font-size:13px`],
  ];
  if (rules.length !== 40) throw new Error(`the stylesheet has ${rules.length} rules, not 40`);
  return rules.map(([selector, body]) => `${selector} { ${body}; }`).join('\n');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function medianSeconds(work) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    work();
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return median(times);
}

// engine_bench's median MiB/s of the whole pipeline (render and validate) per corpus.
function engineFigures() {
  const out = execFileSync(
    benchTool,
    ['--benchmark_filter=^BM_RenderCorpus/', `--benchmark_repetitions=${Math.max(3, runs)}`, '--benchmark_format=json'],
    { encoding: 'utf8', maxBuffer: 64 * MiB, stdio: ['ignore', 'pipe', 'inherit'] },
  );
  // Aggregates of counters that are zero on every run (a coefficient of variation of page
  // faults, say) come out as a bare NaN, which JSON does not have.
  const json = out.replace(/:\s*-?(?:nan|inf|NaN|Infinity)\b/g, ': null');
  const figures = {};
  for (const b of JSON.parse(json).benchmarks) {
    if (b.aggregate_name === 'median') figures[b.label] = b.bytes_per_second / MiB;
  }
  return figures;
}

function main() {
  const dir = mkdtempSync(path.join(tmpdir(), 'quorvel-compare-'));
  try {
    execFileSync(dumpTool, ['--corpora', dir], { stdio: 'inherit' });
    const look = JSON.parse(readFileSync(path.join(dir, 'theme.json'), 'utf8'));
    const css = themeStylesheet(look);
    const md = new MarkdownIt();
    const corpora = ['chinese', 'english'].map((name) => ({
      name,
      text: readFileSync(path.join(dir, `${name}.md`), 'utf8'),
    }));

    const engine = engineFigures();
    const rows = [];
    for (const { name, text } of corpora) {
      const bytes = Buffer.byteLength(text, 'utf8');
      const render = () => juice.inlineContent(md.render(text), css);
      const html = render();  // warm-up, and a check that the pipeline styled something
      if (!html.includes(`style="`)) throw new Error(`juice inlined nothing into the ${name} corpus`);
      const js = bytes / medianSeconds(render) / MiB;
      const parseOnly = bytes / medianSeconds(() => md.render(text)) / MiB;
      rows.push({ name, bytes, js, parseOnly, engine: engine[name] });
    }

    console.log(`markdown-it + juice (40 rules, theme ${look.id}) against the engine (render + validate)`);
    console.log(`median of ${runs} runs each; MiB/s of Markdown`);
    for (const r of rows) {
      const ratio = r.engine / r.js;
      console.log(
        `${r.name.padEnd(8)} ${(r.bytes / 1024).toFixed(0)} KiB  markdown-it+juice ${r.js.toFixed(2)} MiB/s  ` +
          `engine ${r.engine.toFixed(1)} MiB/s  engine is ${ratio.toFixed(1)}x faster ` +
          `(markdown-it alone ${r.parseOnly.toFixed(1)} MiB/s)`,
      );
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

main();
