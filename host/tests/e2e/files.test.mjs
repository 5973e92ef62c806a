// Text files through the open dialog, and page downloads into the Downloads folder.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startApp, makeProfile } from './harness.mjs';

const profile = makeProfile();
after(() => profile.remove());

function dialogWindow(pids, title = '打开') {
  for (const pid of pids) {
    let ids = [];
    try {
      ids = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '.*'],
        { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split('\n').filter(Boolean);
    } catch {
      continue;
    }
    for (const id of ids) {
      let props = '';
      try {
        props = execFileSync('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', 'WM_NAME'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
      } catch {
        continue;  // the window went away meanwhile
      }
      if (/_NET_WM_WINDOW_TYPE_DIALOG/.test(props) && props.includes(`"${title}"`)) return id;
    }
  }
  return null;
}

async function pickInOpenDialog(app, file, command = 'dialog:open', args = { filters: [{ name: 'Markdown/Text', extensions: ['md', 'txt'] }] }) {
  await app.driver.executeScript(
    `window.__picked = 'pending';
     window.__QUORVEL_HOST__.invoke(arguments[0], arguments[1])
       .then((p) => { window.__picked = p; }, (e) => { window.__picked = 'error: ' + e; });`,
    command,
    args,
  );
  let id = null;
  const title = command === 'dialog:save' ? '保存' : '打开';
  const deadline = Date.now() + 8000;
  while (Date.now() < deadline && !(id = dialogWindow(app.pids(), title))) await new Promise((r) => setTimeout(r, 100));
  assert.ok(id, 'open dialog did not appear');
  await new Promise((r) => setTimeout(r, 500));
  execFileSync('xdotool', ['windowfocus', '--sync', id]);
  // The open dialog needs its location entry; the save dialog's name entry holds the default
  // name with its stem selected, so select all of it to type over.
  execFileSync('xdotool', ['key', command === 'dialog:save' ? 'ctrl+a' : 'ctrl+l']);
  // The location entry takes a moment to appear, and its completion to settle.
  await new Promise((r) => setTimeout(r, 500));
  execFileSync('xdotool', ['type', '--delay', '40', file]);
  await new Promise((r) => setTimeout(r, 800));
  execFileSync('xdotool', ['key', 'Return']);
  const until = Date.now() + 8000;
  let picked;
  while (Date.now() < until && (picked = await app.driver.executeScript('return window.__picked')) === 'pending') {
    await new Promise((r) => setTimeout(r, 100));
  }
  return picked;
}

test('a file picked in the open dialog can be read, in this run only', async () => {
  const file = path.join(profile.root, 'article.md');
  writeFileSync(file, '# 标题\n正文');
  const first = await startApp(profile);
  try {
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
  } finally {
    await first.stop();
  }
  const second = await startApp(profile);
  try {
    assert.deepEqual(await second.invoke('text_file:read', { path: file }), { ok: false, value: `forbidden path: ${file}` });
  } finally {
    await second.stop();
  }
});

test('a path picked in the save dialog can be written', async () => {
  const file = path.join(profile.root, 'export.md');
  const app = await startApp(profile);
  try {
    const args = { defaultPath: 'article-2025-03-01.md', filters: [{ name: 'Markdown', extensions: ['md'] }] };
    let picked;
    for (let attempt = 0; attempt < 3 && picked !== file; attempt++) {
      picked = await pickInOpenDialog(app, file, 'dialog:save', args);
    }
    assert.equal(picked, file);
    assert.deepEqual(await app.invoke('text_file:write', { path: file, contents: '# 导出\n' }), { ok: true, value: null });
    assert.equal(readFileSync(file, 'utf8'), '# 导出\n');
  } finally {
    await app.stop();
  }
});

test('page downloads go to the Downloads folder without replacing a file', async () => {
  const app = await startApp(profile);
  try {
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
    const deadline = Date.now() + 8000;
    while (Date.now() < deadline && readdirSync(profile.downloads).filter((n) => !n.endsWith('.wkdownload')).length < 3) {
      await new Promise((r) => setTimeout(r, 100));
    }
    const names = readdirSync(profile.downloads).sort();
    assert.deepEqual(names, ['card (1).png', 'card (2).png', 'card.png']);
    assert.equal(readFileSync(path.join(profile.downloads, 'card.png'), 'utf8'), 'existing');
    const contents = names.slice(0, 2).map((n) => readFileSync(path.join(profile.downloads, n), 'utf8')).sort();
    assert.deepEqual(contents, ['png-0', 'png-1']);
    assert.equal(existsSync(path.join(profile.root, 'card.png')), false);
  } finally {
    await app.stop();
  }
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
  const app = await startApp(profile);
  try {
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
  } finally {
    await app.stop();
  }
});
