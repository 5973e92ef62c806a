// Text files through the open dialog, and page downloads into the Downloads folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PATIENCE_MS, withApp, useProfile, sleep } from './harness.mjs';
import { answerFileDialog } from './nativeDialogs.mjs';

const profile = useProfile();

async function pickInOpenDialog(app, file, command = 'dialog:open', args = { filters: [{ name: 'Markdown/Text', extensions: ['md', 'txt'] }] }) {
  await app.driver.executeScript(
    `window.__picked = 'pending';
     window.__QUORVEL_HOST__.invoke(arguments[0], arguments[1])
       .then((p) => { window.__picked = p; }, (e) => { window.__picked = 'error: ' + e; });`,
    command,
    args,
  );
  // The title in quotes: the dialog's whole name, not a part of another one.
  await answerFileDialog(app, command === 'dialog:save' ? /"保存"/ : /"打开"/, file);
  const until = Date.now() + PATIENCE_MS;
  let picked;
  while (Date.now() < until && (picked = await app.driver.executeScript('return window.__picked')) === 'pending') {
    await sleep(100);
  }
  return picked;
}

test('a file picked in the open dialog can be read, in this run only', async () => {
  const file = path.join(profile.root, 'article.md');
  writeFileSync(file, '# 标题\n正文');
  await withApp(profile, async (first) => {
    // Typing into the dialog races its path completion on a busy machine: try again when the
    // dialog took a different path than the one typed.
    let picked;
    for (let attempt = 0; attempt < 3 && picked !== file; attempt++) picked = await pickInOpenDialog(first, file);
    assert.equal(picked, file);
    assert.deepEqual(await first.invoke('text_file:read', { path: file }), { ok: true, value: '# 标题\n正文' });
    // the same file under another spelling of its path
    const spelled = path.join(profile.root, '.', 'x', '..', 'article.md').replace(profile.root, profile.root + '/');
    assert.deepEqual(await first.invoke('text_file:read', { path: spelled }), { ok: true, value: '# 标题\n正文' });
    assert.deepEqual(await first.invoke('text_file:write', { path: file, contents: '新内容' }), { ok: true, value: null });
    assert.equal(readFileSync(file, 'utf8'), '新内容');
    const sibling = path.join(profile.root, 'other.md');
    assert.deepEqual(await first.invoke('text_file:read', { path: sibling }), { ok: false, value: `forbidden path: ${sibling}` });
  });
  await withApp(profile, async (second) => {
    assert.deepEqual(await second.invoke('text_file:read', { path: file }), { ok: false, value: `forbidden path: ${file}` });
  });
});

test('a path picked in the save dialog can be written', async () => {
  const file = path.join(profile.root, 'export.md');
  await withApp(profile, async (app) => {
    const args = { defaultPath: 'article-2025-03-01.md', filters: [{ name: 'Markdown', extensions: ['md'] }] };
    let picked;
    for (let attempt = 0; attempt < 3 && picked !== file; attempt++) {
      picked = await pickInOpenDialog(app, file, 'dialog:save', args);
    }
    assert.equal(picked, file);
    assert.deepEqual(await app.invoke('text_file:write', { path: file, contents: '# 导出\n' }), { ok: true, value: null });
    assert.equal(readFileSync(file, 'utf8'), '# 导出\n');
  });
});

test('page downloads go to the Downloads folder without replacing a file', async () => {
  await withApp(profile, async (app) => {
    writeFileSync(path.join(profile.downloads, 'card.png'), 'existing');
    await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       let i = 0;
       const next = () => {
         const a = document.createElement('a');
         a.href = URL.createObjectURL(new Blob(['png-' + i], { type: 'image/png' }));
         a.download = 'card.png';
         document.body.appendChild(a);
         a.click();
         a.remove();
         if (++i < 2) setTimeout(next, 300); else done();
       };
       next();`);
    const deadline = Date.now() + PATIENCE_MS;
    while (Date.now() < deadline && readdirSync(profile.downloads).filter((n) => !n.endsWith('.wkdownload')).length < 3) {
      await sleep(100);
    }
    const names = readdirSync(profile.downloads).sort();
    assert.deepEqual(names, ['card (1).png', 'card (2).png', 'card.png']);
    assert.equal(readFileSync(path.join(profile.downloads, 'card.png'), 'utf8'), 'existing');
    const contents = names.slice(0, 2).map((n) => readFileSync(path.join(profile.downloads, n), 'utf8')).sort();
    assert.deepEqual(contents, ['png-0', 'png-1']);
    assert.equal(existsSync(path.join(profile.root, 'card.png')), false);
  });
});

test('a picked symbolic link is written through, keeping the file and its mode; a FIFO is refused', async () => {
  const { chmodSync, lstatSync, mkdirSync, statSync, symlinkSync } = await import('node:fs');
  mkdirSync(path.join(profile.root, 'real'), { recursive: true });
  const real = path.join(profile.root, 'real', 'linked.md');
  writeFileSync(real, '旧内容');
  chmodSync(real, 0o640);
  const link = path.join(profile.root, 'linked.md');
  symlinkSync(real, link);
  const fifo = path.join(profile.root, 'pipe.md');
  execFileSync('mkfifo', [fifo]);
  await withApp(profile, async (app) => {
    let picked;
    for (let attempt = 0; attempt < 3 && picked !== link; attempt++) picked = await pickInOpenDialog(app, link);
    assert.equal(picked, link);
    assert.deepEqual(await app.invoke('text_file:write', { path: link, contents: '# 经由链接\n' }), { ok: true, value: null });
    assert.ok(lstatSync(link).isSymbolicLink(), 'the link was replaced by a file');
    assert.equal(readFileSync(real, 'utf8'), '# 经由链接\n');
    assert.equal(statSync(real).mode & 0o777, 0o640);

    for (let attempt = 0; attempt < 3 && picked !== fifo; attempt++) picked = await pickInOpenDialog(app, fifo);
    assert.equal(picked, fifo);
    assert.deepEqual(await app.invoke('text_file:read', { path: fifo }), { ok: false, value: `不是普通文件: ${fifo}` });
    assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
  });
});
