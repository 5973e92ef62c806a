// The article workspace in the real program: Chinese Markdown in, the themed article in the
// preview frame; theme and colour changes; rich copy read back from the X clipboard; HTML
// export through the save dialog; the draft across a restart; AI keywords from a stand-in
// model on 127.0.0.1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { mockServer, reloadPage, setFieldValue, useApp, By, Key } from './harness.mjs';
import { EDITOR, asShown, dismissMessageBoxes, editorValue, framePictures, openArticleScreen, previewPage, shownPage, renderArgs, sleep, typeArticle, waitFor } from './article_helpers.mjs';
import { answerFileDialog, dialogNamed } from './nativeDialogs.mjs';

const ARTICLE = '# 排版引擎的诞生\n\n> 结构决定层级。\n\n## 第一步\n\n自己写的**排版引擎**没有运行时依赖。';

const app = useApp();

/** Whether the preview frame shows the document of the host's page. */
const shows = async (a, page) => (await shownPage(a)) === (await asShown(a, page));
const statusText = (a) => a.driver.executeScript("return document.querySelector('[data-testid=\"article-status\"]')?.textContent ?? ''");

/** The preview the page should show for these render arguments, asked of the host directly. */
async function expectedPreview(a, args) {
  const report = await a.invoke('gzh_render', { args });
  assert.equal(report.ok, true, JSON.stringify(report));
  const page = await a.invoke('gzh_wrap_preview', { html: report.value.html, title: '公众号文章预览' });
  assert.equal(page.ok, true);
  return { report: report.value, page: page.value };
}



test('typed Chinese Markdown shows as the themed, leaf-wrapped article with its counts', async () => {
  await openArticleScreen(app);
  await typeArticle(app, ARTICLE);
  const { report, page } = await expectedPreview(app, renderArgs(ARTICLE));
  assert.match(report.html, /<span leaf="">排版引擎的诞生<\/span>/);
  await waitFor('the preview of the typed article', async () => shows(app, page));
  assert.equal(
    await statusText(app),
    `leaf ${report.leaf_count} · 错误 ${report.errors.length} · 警告 ${report.warnings.length}`,
  );
  // The frame is sandboxed: no scripts, no forms, no popups; it shares the page's origin only so
  // that it can show the pictures' object URLs.
  assert.equal(await app.driver.executeScript("return document.querySelector('iframe[title=\"preview\"]').getAttribute('sandbox')"), 'allow-same-origin');
});

test('edits anywhere in a longer article: after each, the frame shows the document of the host\'s page', async () => {
  // The frame is brought to each new page in place; whatever changed, and wherever, the result
  // must be the document a fresh load of the page gives.
  const base = [
    '# 排版引擎的诞生',
    '> 结构决定层级。',
    ...Array.from({ length: 8 }, (_, i) => `## 第 ${i + 1} 步\n\n自己写的**排版引擎**没有运行时依赖，第 ${i + 1} 段。\n\n- 解析 Markdown\n- 装配组件 ${i}`),
    '结尾。',
  ].join('\n\n');
  const edits = [
    ['a letter at the end', base + '字'],
    ['a paragraph in the middle', base.replace('## 第 4 步', '新的一段，有**加粗**。\n\n## 第 4 步')],
    ['the first heading (the contents list follows)', base.replace('## 第 1 步', '## 开头一步')],
    ['a heading added (the numbers after it move)', base.replace('## 第 6 步', '## 插入的一步\n\n插入。\n\n## 第 6 步')],
    ['a list item removed', base.replace('- 装配组件 2\n', '')],
    ['a word made a keyword everywhere', base.replaceAll('没有运行时依赖', '没有**运行时依赖**')],
    ['a picture line and a rule', base.replace('结尾。', '---\n\n![图](data:image/png;base64,iVBORw0KGgo=)\n\n结尾。')],
    ['all but one line', '# 只剩一行'],
    ['back to the first article', ARTICLE],
  ];
  for (const [label, text] of [['the longer article', base], ...edits]) {
    await setFieldValue(app.driver, EDITOR, text);
    const { page } = await expectedPreview(app, renderArgs(text));
    // A picture shows from an object URL standing for its data URL.
    await waitFor(`the preview after ${label}`, async () => (await previewPage(app, page)).same);
  }
  // They were brought up to date in place, not loaded.
  assert.ok(await app.driver.executeScript("return performance.getEntriesByName('article-render-frame-update').length > 0"));
});

test('another theme in the gallery: the preview follows; a colour edit is sent as the override', async () => {
  await app.driver.findElement(By.css('button[data-tab="theme"]')).click();
  // The neighbour's centre lies under the selected thumbnail, so step with the arrow button.
  await app.driver.findElement(By.css('button[title="下一个主题"]')).click();
  const { page } = await expectedPreview(app, renderArgs(ARTICLE, { theme_id: 'red-white' }));
  await waitFor('the red-white preview', async () => shows(app, page));
  assert.equal(await app.driver.executeScript("return document.querySelector('[data-testid=\"theme-caption\"]').textContent"), '朱红');

  const detail = await app.invoke('get_theme_detail', { themeId: 'red-white' });
  assert.equal(detail.ok, true);
  await waitFor('the colour editor', () => app.driver.executeScript("return !!document.querySelector('input[type=\"text\"][aria-label=\"主色\"]')"));
  const primary = await app.driver.findElement(By.css('input[type="text"][aria-label="主色"]'));
  await primary.click();
  // Keys after a chord in the same call are typed with the modifier still held.
  await primary.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await primary.sendKeys(Key.BACK_SPACE);
  await primary.sendKeys('#123456');
  const overridden = await expectedPreview(app, renderArgs(ARTICLE, { theme_id: 'red-white', theme_override: { ...detail.value, primary: '#123456' } }));
  assert.ok(overridden.report.html.includes('#123456'));
  await waitFor('the overridden preview', async () => shows(app, overridden.page));
});

test('copy puts the exact article markup and its text on the X clipboard', async () => {
  const detail = await app.invoke('get_theme_detail', { themeId: 'red-white' });
  const { report } = await expectedPreview(app, renderArgs(ARTICLE, { theme_id: 'red-white', theme_override: { ...detail.value, primary: '#123456' } }));
  await app.driver.findElement(By.xpath("//button[.='复制到公众号']")).click();
  await waitFor('the copied message', async () =>
    (await app.driver.executeScript("return document.querySelector('[data-testid=\"article-toast\"]')?.textContent")) === '已复制，可粘贴到公众号');
  const read = (target) => execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { encoding: 'utf8' });
  assert.equal(read('text/html'), report.html);
  const plain = read('UTF8_STRING');
  assert.ok(plain.includes('排版引擎的诞生') && !plain.includes('<'), plain);
});

test('Download HTML saves the fragment, declared UTF-8, through the save dialog', async () => {
  const file = path.join(app.profile.root, 'article-export.html');
  const detail = await app.invoke('get_theme_detail', { themeId: 'red-white' });
  const { report } = await expectedPreview(app, renderArgs(ARTICLE, { theme_id: 'red-white', theme_override: { ...detail.value, primary: '#123456' } }));
  await app.driver.findElement(By.xpath("//button[.='下载 HTML']")).click();
  await answerFileDialog(app, /"保存"/, file);
  await waitFor('the exported file', () => existsSync(file) && readFileSync(file, 'utf8').length > 0);
  assert.equal(readFileSync(file, 'utf8'), '<meta charset="utf-8">\n' + report.html);
  await waitFor('the exported message', async () =>
    (await app.driver.executeScript("return document.querySelector('[data-testid=\"article-toast\"]')?.textContent")) === 'HTML 已导出');
});

test('Markdown import moves inline pictures into the store; export writes them back inline', async () => {
  const png = 'data:image/png;base64,' + execFileSync('convert', ['-size', '24x16', 'xc:#3366ff', 'png:-']).toString('base64');
  const source = '# 导入的文章\n\n![封面](' + png + ')\n\n正文。\n';
  const input = path.join(app.profile.root, 'import.md');
  writeFileSync(input, source);
  await app.driver.findElement(By.css('button[data-tab="markdown"]')).click();
  await app.driver.findElement(By.xpath("//button[.='导入']")).click();
  await answerFileDialog(app, /"打开"/, input);
  const imported = await waitFor('the imported text', async () => {
    const v = await editorValue(app);
    return v.startsWith('# 导入的文章') ? v : null;
  });
  assert.match(imported, /^# 导入的文章\n\n!\[封面\]\(qv-image:\/\/[0-9a-f-]{36}\)\n\n正文。\n$/);
  // The preview shows the stored picture, by its object URL.
  await waitFor('the picture in the preview', async () => /<img[^>]+src="blob:/.test(await shownPage(app)));
  await waitFor('the picture drawn', async () => JSON.stringify((await framePictures(app)).drawn) === '[[24,16]]');

  const output = path.join(app.profile.root, 'export.md');
  await app.driver.findElement(By.xpath("//button[.='导出']")).click();
  await answerFileDialog(app, /"保存"/, output);
  await waitFor('the exported Markdown', () => existsSync(output) && readFileSync(output, 'utf8').length > 0);
  assert.equal(readFileSync(output, 'utf8'), source);
  assert.equal(await dismissMessageBoxes(app, 1), 1, 'the exported alert did not appear');
});

test('an inserted local picture is stored, referenced and rendered', async () => {
  const file = path.join(app.profile.root, 'photo (final).png');
  execFileSync('convert', ['-size', '64x48', 'xc:#ff8800', file]);
  await typeArticle(app, '第一段文字');
  const area = await app.driver.findElement(By.css(EDITOR));
  await area.sendKeys(Key.END);
  // Under automation the web view answers a file input's chooser itself, from the files the
  // driver sent to that input; so the input is kept from opening it and gets the path instead.
  await app.driver.executeScript(
    `const click = HTMLInputElement.prototype.click;
     HTMLInputElement.prototype.click = function () {
       if (this.type === 'file') { window.__fileInput = this; return; }
       return click.call(this);
     };`,
  );
  await app.driver.findElement(By.xpath("//button[.='插入图片']")).click();
  const input = await waitFor('the file input', () => app.driver.executeScript('return window.__fileInput ?? null'));
  assert.equal(await input.getAttribute('accept'), 'image/png,image/jpeg,image/gif,image/webp');
  await input.sendKeys(file);
  const text = await waitFor('the image line', async () => {
    const v = await editorValue(app);
    return v.includes('qv-image://') ? v : null;
  });
  assert.match(text, /^第一段文字\n\n!\[photo final\]\(qv-image:\/\/[0-9a-f-]{36}\)\n$/);
  // Stored as JPEG; the preview draws it from its object URL.
  const id = text.match(/qv-image:\/\/([0-9a-f-]{36})/)[1];
  const stored = await app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const open = indexedDB.open('quorvel-images', 1);
     open.onsuccess = () => {
       const get = open.result.transaction('images').objectStore('images').get(arguments[0]);
       get.onsuccess = () => { open.result.close(); done(String(get.result).slice(0, 30)); };
     };`,
    id,
  );
  assert.match(stored, /^data:image\/jpeg;base64,/);
  await waitFor('the picture in the preview', async () => /<img[^>]+src="blob:/.test(await shownPage(app)));
  await waitFor('the picture drawn', async () => JSON.stringify((await framePictures(app)).drawn) === '[[64,48]]');
});

test('AI keywords from a model on 127.0.0.1 are matched and sent to the engine', async () => {
  const server = await mockServer(async (_req, _record, res) => {
    res.writeHead(200, { 'Content-Type': 'application/x-ndjson' });
    const reply = '```json\n["排版 引擎", "运行时依赖", "不存在的词"]\n```';
    res.write(JSON.stringify({ message: { content: reply.slice(0, 10) }, done: false }) + '\n');
    res.end(JSON.stringify({ message: { content: reply.slice(10) }, done: true }) + '\n');
  });
  const asked = server.requests;
  try {
    // A configured local model; the settings store is read once at page start.
    await app.driver.executeScript(
      `localStorage.setItem('quorvel-config', JSON.stringify({ version: 0, state: {
         llmConfig: { provider: 'ollama', baseUrl: arguments[0], model: 'mock:latest' },
         providerConfigs: { ollama: { baseUrl: arguments[0], model: 'mock:latest' } }, fallbacks: [], theme: 'dark' } }));`,
      server.origin,
    );
    await reloadPage(app.driver);
    await openArticleScreen(app);
    await typeArticle(app, ARTICLE);
    await app.driver.findElement(By.css('button[data-tab="keyword"]')).click();
    await app.driver.findElement(By.xpath("//button[contains(., '执行 AI 标注')]")).click();
    await waitFor('the annotation result', async () =>
      (await app.driver.executeScript("return document.querySelector('[data-testid=\"annotation-result\"]')?.textContent")) === '标注结果: 排版引擎、运行时依赖');
    assert.equal(asked.length, 1);
    assert.equal(asked[0].url, '/api/chat');
    assert.equal(asked[0].json.model, 'mock:latest');
    assert.deepEqual(asked[0].json.messages.at(-1), { role: 'user', content: ARTICLE });
    const { report, page } = await expectedPreview(app, renderArgs(ARTICLE, { keyword_mode: 'ai', ai_keywords: ['排版引擎', '运行时依赖'] }));
    await waitFor('the preview with AI keywords', async () => shows(app, page));
    assert.ok(report.html.includes('运行时依赖'));
  } finally {
    await server.close();
  }
});

test('a saved draft survives a restart', async () => {
  const text = '# 重启之后\n\n草稿仍在。';
  await app.driver.findElement(By.css('button[data-tab="markdown"]')).click();
  await typeArticle(app, text);
  await app.driver.findElement(By.xpath("//button[.='保存']")).click();
  assert.equal(await dismissMessageBoxes(app, 1), 1, 'the saved alert did not appear');
  await app.restart();
  await openArticleScreen(app);
  assert.equal(await editorValue(app), text);
});
