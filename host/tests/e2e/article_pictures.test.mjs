// Articles with local pictures in the real program: the page renders them with short stand-ins
// for the pictures, yet the preview page (its object URLs read back as data URLs), the copied
// markup and the report's counts are byte for byte what the engine gives for the text with every
// picture in full.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { setFieldValue, useApp, By } from './harness.mjs';
import { EDITOR, framePictures, openArticleScreen, previewPage, renderArgs, waitFor } from './article_helpers.mjs';

const app = useApp({ ready: openArticleScreen });

const run = (script, ...args) => app.driver.executeScript(script, ...args);
const statusText = () => run("return document.querySelector('[data-testid=\"article-status\"]')?.textContent ?? ''");
const readClipboard = (target) => execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { encoding: 'utf8', timeout: 5000, maxBuffer: 64 << 20 });

const GIF = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==';
const SVG = 'data:image/svg+xml;base64,' + Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8" fill="#0a0"/></svg>').toString('base64');
const SVG_TEXT = 'data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22/%3E';

/** Stores the pictures as the image store keeps them and gives their ids by name. */
async function storePictures(urls) {
  return app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const urls = arguments[0];
     // Two pictures drawn here, so PNG and JPEG are what the web view itself encodes.
     const canvas = document.createElement('canvas');
     canvas.width = 64; canvas.height = 48;
     const ctx = canvas.getContext('2d');
     const g = ctx.createLinearGradient(0, 0, 64, 48);
     g.addColorStop(0, '#f60'); g.addColorStop(1, '#06f');
     ctx.fillStyle = g; ctx.fillRect(0, 0, 64, 48);
     const all = { ...urls, png: canvas.toDataURL('image/png'), jpeg: canvas.toDataURL('image/jpeg', 0.8) };
     const open = indexedDB.open('quorvel-images', 1);
     open.onupgradeneeded = () => open.result.createObjectStore('images');
     open.onsuccess = () => {
       const tx = open.result.transaction('images', 'readwrite');
       const ids = {};
       for (const [name, url] of Object.entries(all)) {
         ids[name] = { id: crypto.randomUUID(), url };
         tx.objectStore('images').put(url, ids[name].id);
       }
       tx.oncomplete = () => { open.result.close(); done(ids); };
     };`,
    urls,
  );
}

const setEditorText = (text) => setFieldValue(app.driver, EDITOR, text);


async function directRender(markdown) {
  const report = await app.invoke('gzh_render', { args: renderArgs(markdown) });
  assert.equal(report.ok, true, JSON.stringify(report).slice(0, 500));
  const page = await app.invoke('gzh_wrap_preview', { html: report.value.html, title: '公众号文章预览' });
  assert.equal(page.ok, true);
  return { report: report.value, page: page.value };
}

test('pictures render with stand-ins and come back exactly as a render of the full text', async () => {
  const pics = await storePictures({ gif: GIF, svg: SVG, svgText: SVG_TEXT });
  const ref = (name) => 'qv-image://' + pics[name].id;
  const cases = [
    ['several pictures, one of them twice, of every type',
      `# 图片\n\n![照片](${ref('png')})\n\n正文一段。\n\n![动图](${ref('gif')})\n![矢量](${ref('svg')})\n\n![相片](${ref('jpeg')})\n\n  ![又是它](${ref('png')})`, true],
    ['pictures in a list, a table, a quote, a link and a paragraph stay text to the engine',
      `- ![列表](${ref('png')})\n\n| ![表格](${ref('gif')}) | 二 |\n| --- | --- |\n| a | b |\n\n> ![引用](${ref('jpeg')})\n\n[![链接里的图](${ref('svg')})](https://example.com)\n\n段落里 ![行内](${ref('gif')}) 文字 ==高亮== 和 ++下划线++`, false],
    ['a picture inside code stays text, the one after it is a picture',
      `\`\`\`md\n![代码里](${ref('png')})\n\`\`\`\n\n![外面](${ref('png')})`, true],
    ['text written like a stand-in stays the author\'s',
      `用户写的 data:image/png;base64,qvpic0123456789abcdefn0z 和 \`qvpicn0z\`\n\n![图](${ref('gif')})\n\nqvpic`, true],
    ['an inline picture, a title, a tail after a picture and an unencoded SVG',
      `![内嵌](${GIF})\n\n![带标题](${ref('png')} "标题")\n\n![尾巴](${ref('jpeg')}) 后面的字.gif\n\n![两张](${ref('png')}) ![同一行](${ref('gif')})\n\n![原样](${ref('svgText')})`, true],
    ['front matter and a tags block keep their pictures as text',
      `---\ntitle: 前言\n![前言里](${ref('png')})\n---\n\n![正文里](${ref('png')})\n\n<!-- quorvel-tags:start -->\n![标签里](${ref('gif')}) #标签\n<!-- quorvel-tags:end -->`, true],
    ['no pictures at all', '# 没有图\n\n只有文字，**加粗**。', false],
  ];
  for (const [i, [label, text, pictured]] of cases.entries()) {
    const markdown = `${text}\n\n结尾${i}`;
    let full = markdown;
    for (const { id, url } of Object.values(pics)) full = full.split(`qv-image://${id})`).join(`${url})`);
    const expected = await directRender(full);
    // The cases with pictures on picture lines do show pictures.
    const urls = [GIF, ...Object.values(pics).map((p) => p.url)];
    assert.equal(urls.some((url) => expected.page.includes(`<img src="${url}`)), pictured, label);

    await setEditorText(markdown);
    await waitFor(`the preview of: ${label}`, async () => (await previewPage(app, expected.page)).same);
    // The frame names the pictures on picture lines by object URLs, and draws each of them.
    const named = (await previewPage(app, expected.page)).pictures;
    assert.equal(named > 0, pictured, label);
    await waitFor(`the pictures drawn in: ${label}`, async () => {
      const shown = await framePictures(app);
      return shown.count === (expected.page.match(/<img /g) ?? []).length && shown.objectsDrawn === shown.objects && (shown.objects > 0) === pictured;
    });
    const { report } = expected;
    assert.equal(await statusText(), `leaf ${report.leaf_count} · 错误 ${report.errors.length} · 警告 ${report.warnings.length}`, label);
    const shown = await run("return [...document.querySelectorAll('[data-testid=\"article-messages\"] div')].map((d) => d.textContent)");
    assert.deepEqual(shown, [...report.errors.map((m) => '❌ ' + m), ...report.warnings.map((m) => '⚠️ ' + m)], label);

    // The copy carries the real pictures.
    await app.invoke('clipboard:write_html', { html: '<b>之前</b>', text: '之前' });
    await app.driver.findElement(By.xpath("//button[.='复制到公众号']")).click();
    await waitFor(`the copy of: ${label}`, () => readClipboard('text/html') === report.html);
  }
  // Every render above went with its stand-ins: none had to fall back to the full text.
  assert.deepEqual(await run("return performance.getEntriesByName('article-render-full-text').length"), 0);
});
