// What leaves the article screen is the article the editor shows: a render that fails is said
// in the preview, and copy and download then say why instead of handing out an older text; the
// plain-text twin of a copy keeps a line break after every block.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { useApp, By } from './harness.mjs';
import { dialogNamed, openArticleScreen, shownPage, sleep, toastText, typeArticle, waitFor } from './article_helpers.mjs';

const app = useApp({ ready: openArticleScreen });

const run = (script, ...args) => app.driver.executeScript(script, ...args);
const readClipboard = (target) => execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-o'], { encoding: 'utf8', timeout: 5000 });
const status = () => run("return document.querySelector('[data-testid=\"article-status\"]')?.textContent ?? ''");
const clickHeader = (text) => app.driver.findElement(By.xpath(`//button[.='${text}']`)).click();

test('a missing local image: the preview says so, and copy and download say why', async () => {
  await typeArticle(app, '# 能渲染的文字');
  await waitFor('the first preview', async () => (await shownPage(app)).includes('能渲染的文字'));
  // Something known on the clipboard, to see that a refused copy leaves it alone.
  await app.invoke('clipboard:write_html', { html: '<b>之前</b>', text: '之前' });

  await typeArticle(app, '# 有图\n\n![丢失的图](qv-image://no-such-image)');
  const failure = await waitFor('the failure text', () => run("return document.querySelector('[data-testid=\"article-render-failure\"]')?.textContent"));
  assert.equal(failure, '❌ 渲染失败: 找不到本地图片：no-such-image');
  assert.equal(await status(), '渲染失败');

  await clickHeader('复制到公众号');
  await waitFor('the copy refusal', async () => (await toastText(app)) === '复制失败: 找不到本地图片：no-such-image');
  assert.equal(readClipboard('UTF8_STRING'), '之前');

  await clickHeader('下载 HTML');
  await waitFor('the download refusal', async () => (await toastText(app)) === '导出失败: 找不到本地图片：no-such-image');
  await sleep(500);
  assert.equal(dialogNamed(app.pids(), /"保存"/), null, 'a save dialog opened for an older article');

  // Mended, it renders and copies again.
  await typeArticle(app, '# 修好了');
  await waitFor('the mended preview', async () => (await shownPage(app)).includes('修好了'));
  assert.equal(await run("return document.querySelector('[data-testid=\"article-render-failure\"]')"), null);
});

test('the plain-text twin of a copy ends every block with a line break', async () => {
  const article = [
    '# 纯文本标题',
    '',
    '> 开篇的引言。',
    '',
    '## 第一节',
    '',
    '第一段正文。',
    '',
    '第二段正文。',
    '',
    '- 列表甲',
    '- 列表乙',
    '',
    '| 列一 | 列二 |',
    '| --- | --- |',
    '| 甲 | 乙 |',
    '',
    '```text',
    'line one',
    'line two',
    '```',
  ].join('\n');
  await typeArticle(app, article);
  await waitFor('the preview', async () => (await shownPage(app)).includes('line two'));
  await clickHeader('复制到公众号');
  await waitFor('the copied message', async () => (await toastText(app)) === '已复制，可粘贴到公众号');
  const lines = readClipboard('UTF8_STRING').split('\n');
  // Each block is a line of its own, in order (the theme adds contents, numbers and a sign-off).
  const expected = ['纯文本标题', '开篇的引言。', '第一节', '第一段正文。', '第二段正文。', '列表甲', '列表乙', '列一\t列二', '甲\t乙', 'line one', 'line two'];
  let at = -1;
  for (const text of expected) {
    const found = lines.findIndex((line, i) => i > at && line.trim().endsWith(text));
    assert.ok(found > at, `no line ending in ${JSON.stringify(text)} after line ${at}: ${JSON.stringify(lines)}`);
    at = found;
  }
});
