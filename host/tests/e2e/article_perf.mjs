// Prints keystroke-to-preview figures of the article workspace in the real program (not a
// test: nothing here asserts a time).
//   scripts/with-services node host/tests/e2e/article_perf.mjs
// with QUORVEL_AUTOMATION_BINARY (and QUORVEL_PRODUCT_BINARY) set by hand.
// For each article: one key typed at the end of the editor, timed in the page from its
// keydown to (a) the preview frame showing the new page (brought up to date in place, or
// loaded) and (b) the next frame drawn after it. Both include the 350 ms pause after the last
// change. Median of 5.
// Meanwhile the page calls a small host command over and over; the longest of those calls
// shows how long the pictures keep the bridge and the page's main thread busy.
import { setFieldValue, startApp, makeProfile, By, Key, sleep } from './harness.mjs';
import { EDITOR } from './article_helpers.mjs';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function article(bytes) {
  const parts = ['# 排版引擎性能测量\n\n> 结构决定层级，层级决定阅读。\n'];
  let n = 0;
  while (Buffer.byteLength(parts.join('\n')) < bytes) {
    n++;
    parts.push(`## 第 ${n} 节 小标题`);
    parts.push(`这是第 ${n} 段正文，包含**加粗**、*斜体*和\`行内代码\`，以及一个[链接](https://example.com/${n})。自己写的排版引擎没有运行时依赖，编译后是单文件。`);
    parts.push(`- 列表项一：解析 Markdown\n- 列表项二：装配组件\n- 列表项三：平台校验`);
  }
  return parts.join('\n\n') + '\n';
}

// The text the preview frame shows; the page it was given where its document is out of reach.
const SHOWN_TEXT = `const frame = document.querySelector('iframe[title="preview"]');
  const doc = frame?.contentDocument;
  const shown = doc && doc.URL === 'about:srcdoc' ? doc.body.textContent : (frame?.getAttribute('srcdoc') ?? '');`;

async function settle(driver, marker) {
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    if (await driver.executeScript(`${SHOWN_TEXT} return shown.includes(arguments[0]);`, marker)) return;
    await sleep(100);
  }
  throw new Error('preview did not settle');
}

async function oneKeystroke(driver, area, marker) {
  await driver.executeScript(
    `window.__perf = { t0: 0, set: 0, loaded: 0 };
     document.querySelector('[data-testid="markdown-editor"]').addEventListener('keydown', () => { window.__perf.t0 = performance.now(); }, { once: true });
     // The text had settled, so the next page the frame shows is the keystroke's preview: the
     // page's mark when it shows one (in place or loaded), else the load of a new srcdoc. It is
     // on screen once the next frame after it has been drawn.
     const shown = (at) => {
       if (window.__perf.set || !window.__perf.t0) return;
       window.__perf.set = at;
       observer.disconnect();
       frames.disconnect();
       requestAnimationFrame(() => setTimeout(() => { window.__perf.loaded = performance.now(); }, 0));
     };
     const observer = new PerformanceObserver((list) => {
       const mark = list.getEntriesByName('article-preview-shown')[0];
       if (mark) shown(mark.startTime);
     });
     observer.observe({ type: 'mark' });
     const frame = document.querySelector('iframe[title="preview"]');
     const before = frame.getAttribute('srcdoc');
     const frames = new MutationObserver(() => {
       if (frame.getAttribute('srcdoc') !== before) frame.addEventListener('load', () => shown(performance.now()), { once: true });
     });
     frames.observe(frame, { attributes: true, attributeFilter: ['srcdoc'] });
     window.__probe = { longest: 0 };
     (async () => {
       const host = window.__QUORVEL_HOST__;
       while (!window.__perf.loaded) {
         const t = performance.now();
         await host.invoke('gzh_wrap_preview', { html: 'a', title: 't' });
         window.__probe.longest = Math.max(window.__probe.longest, performance.now() - t);
         await new Promise((r) => setTimeout(r, 20));
       }
     })();`,
    marker,
  );
  await area.sendKeys(marker.at(-1));
  const deadline = Date.now() + 60000;
  let perf;
  while (Date.now() < deadline) {
    perf = await driver.executeScript('return window.__perf');
    if (perf.loaded) break;
    await sleep(20);
  }
  if (!perf.loaded) {
    const tail = await driver.executeScript("return document.querySelector('[data-testid=\"markdown-editor\"]').value.slice(-20)");
    throw new Error('no preview after the keystroke: ' + JSON.stringify(perf) + ' editor ends ' + JSON.stringify(tail));
  }
  const probe = await driver.executeScript('return window.__probe');
  // The page's own measures of the newest render's steps.
  const measures = await driver.executeScript(
    "return Object.fromEntries(performance.getEntriesByType('measure').filter((m) => m.name.startsWith('article-render-')).map((m) => [m.name.slice('article-render-'.length), [m.startTime, m.duration]]))",
  );
  // Keydown to the render's start (the pause and what ran before it), the steps, and from the
  // page's text being ready to the frame showing it (the screen's update).
  const steps = {};
  if (measures.prepare && measures.wrap) {
    steps.start = measures.prepare[0] - perf.t0;
    for (const [name, [, ms]] of Object.entries(measures)) steps[name] = ms;
    steps.commit = perf.set - (measures.wrap[0] + measures.wrap[1]);
  }
  return { set: perf.set - perf.t0, loaded: perf.loaded - perf.t0, call: probe.longest, steps };
}

async function storePicture(driver, bytes) {
  // A noise PNG of about `bytes` bytes, stored as the image store keeps pictures.
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const side = Math.ceil(Math.sqrt(arguments[0] / 3.5));
     const canvas = document.createElement('canvas');
     canvas.width = side; canvas.height = side;
     const ctx = canvas.getContext('2d');
     const img = ctx.createImageData(side, side);
     for (let i = 0; i < img.data.length; i++) img.data[i] = (i % 4 === 3) ? 255 : (Math.random() * 256) | 0;
     ctx.putImageData(img, 0, 0);
     const url = canvas.toDataURL('image/png');
     const id = crypto.randomUUID();
     const open = indexedDB.open('quorvel-images', 1);
     open.onupgradeneeded = () => open.result.createObjectStore('images');
     open.onsuccess = () => {
       const tx = open.result.transaction('images', 'readwrite');
       tx.objectStore('images').put(url, id);
       tx.oncomplete = () => { open.result.close(); done({ id, length: url.length, bytes: Math.round(url.length * 3 / 4) }); };
     };`,
    bytes,
  );
}

const profile = makeProfile();
const app = await startApp(profile);
try {
  const { driver } = app;
  await driver.findElement(By.xpath("//nav//button[contains(., '图文')]")).click();
  await driver.wait(async () => driver.executeScript("return !!document.querySelector('[data-testid=\"markdown-editor\"]')"), 10000);
  const picture = await storePicture(driver, 3.5 * 1024 * 1024);
  const photos = [];
  for (let i = 0; i < 10; i++) photos.push(await storePicture(driver, 1024 * 1024));
  const photoBytes = photos.reduce((sum, p) => sum + p.bytes, 0);
  // The photos stand between the sections, as an author places them.
  const withPhotos = article(30 * 1024)
    .split('\n\n## ')
    .map((part, i) => (i > 0 && i <= photos.length ? `![照片 ${i}](qv-image://${photos[i - 1].id})\n\n## ` : i > 0 ? '## ' : '') + part)
    .join('\n\n');
  const cases = [
    ['10 KB article', article(10 * 1024)],
    ['30 KB article', article(30 * 1024)],
    ['100 KB article', article(100 * 1024)],
    [`30 KB article with a ${(picture.bytes / 1048576).toFixed(1)} MB local picture`, '![大图](qv-image://' + picture.id + ')\n\n' + article(30 * 1024)],
    [`30 KB article with ${photos.length} local photos of ${(photoBytes / photos.length / 1048576).toFixed(1)} MB each`, withPhotos],
  ];
  for (const [c, [label, text]] of cases.entries()) {
    const sets = [];
    const loads = [];
    const calls = [];
    const steps = {};
    // An ending of its own for each article, so that the preview of the one before never
    // passes for this one's.
    const end = '结尾' + '甲乙丙丁戊己'[c];
    await setFieldValue(driver, EDITOR, text + '\n\n' + end);
    await settle(driver, end);
    const area = await driver.findElement(By.css('[data-testid="markdown-editor"]'));
    await area.click();
    await area.sendKeys(Key.chord(Key.CONTROL, Key.END));
    for (let i = 0; i < 5; i++) {
      const marker = end + '一二三四五'.slice(0, i + 1);
      const t = await oneKeystroke(driver, area, marker);
      sets.push(t.set);
      loads.push(t.loaded);
      calls.push(t.call);
      for (const [name, ms] of Object.entries(t.steps)) (steps[name] ??= []).push(ms);
    }
    const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(', ');
    const stepText = Object.entries(steps).map(([name, xs]) => `${name} ${median(xs).toFixed(0)}`).join(', ');
    console.log(`${label}: keystroke to new preview shown ${median(sets).toFixed(0)} ms (${fmt(sets)}), to it drawn ${median(loads).toFixed(0)} ms (${fmt(loads)}), longest small host call meanwhile ${median(calls).toFixed(0)} ms (${fmt(calls)}); render steps (ms) ${stepText}`);
  }
} finally {
  await app.stop();
  profile.remove();
}
