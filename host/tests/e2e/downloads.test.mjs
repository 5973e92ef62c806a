// Page downloads (data: and blob: anchors with a download name) land in the Downloads folder
// with their exact bytes, and nothing a page does takes the top frame off the application.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PATIENCE_MS, withApp, useProfile, START_URL, sleep } from './harness.mjs';

const profile = useProfile();

// A 1x1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

function finished() {
  return readdirSync(profile.downloads).filter((n) => !n.endsWith('.wkdownload'));
}

async function waitForFiles(count) {
  const deadline = Date.now() + PATIENCE_MS;
  while (Date.now() < deadline && finished().length < count) await sleep(100);
  return finished();
}

async function clickDownload(app, name, href) {
  await app.driver.executeScript(
    `const a = document.createElement('a');
     a.href = arguments[1] === 'blob' ? URL.createObjectURL(new Blob([Uint8Array.from(atob(arguments[2]), (c) => c.charCodeAt(0))], { type: 'image/png' })) : arguments[1];
     a.download = arguments[0];
     document.body.appendChild(a);
     a.click();
     a.remove();`,
    name,
    href === 'blob' ? 'blob' : href,
    PNG.toString('base64'),
  );
}

async function stillThePage(app) {
  assert.equal(await app.driver.executeScript('return location.href'), START_URL);
  assert.deepEqual(await app.invoke('app:name'), { ok: true, value: 'Quorvel' });
}

test('a data: anchor saves its exact bytes under its name, also a long Chinese one', async () => {
  await withApp(profile, async (app) => {
    const dataUrl = `data:image/png;base64,${PNG.toString('base64')}`;
    await clickDownload(app, '卡片 1.png', dataUrl);
    let names = await waitForFiles(1);
    assert.deepEqual(names, ['卡片 1.png']);
    assert.deepEqual(readFileSync(path.join(profile.downloads, '卡片 1.png')), PNG);

    // the same name again: a second file, the first one untouched
    await clickDownload(app, '卡片 1.png', dataUrl);
    names = (await waitForFiles(2)).sort();
    assert.deepEqual(names, ['卡片 1 (1).png', '卡片 1.png']);

    // 100 Chinese characters are 300 bytes: more than a Linux file name holds
    const title = '长'.repeat(100);
    await clickDownload(app, `${title}.png`, dataUrl);
    names = await waitForFiles(3);
    const long = names.find((n) => n.startsWith('长'));
    assert.ok(long, `no file for the long name in ${names}`);
    assert.ok(Buffer.byteLength(long) <= 255, `${Buffer.byteLength(long)} bytes`);
    assert.ok(long.endsWith('.png'), long);
    assert.ok(title.startsWith(long.slice(0, -4)), long);
    assert.deepEqual(readFileSync(path.join(profile.downloads, long)), PNG);
    await stillThePage(app);
  });
});

test('a download name with a line feed saves the file and leaves the page where it is', async () => {
  await withApp(profile, async (app) => {
    const before = finished().length;
    await clickDownload(app, '第一张\n卡片.png', 'blob');
    const names = await waitForFiles(before + 1);
    assert.equal(names.length, before + 1, `${names}`);
    const added = names.filter((n) => !n.startsWith('卡片 1') && !n.startsWith('长'));
    assert.equal(added.length, 1, `${added}`);
    assert.ok(!added[0].includes('\n'), added[0]);
    assert.deepEqual(readFileSync(path.join(profile.downloads, added[0])), PNG);
    await sleep(500);
    await stillThePage(app);
  });
});

test('the top frame never leaves the application', async () => {
  await withApp(profile, async (app) => {
    // a link to about:blank in the page is refused
    await app.driver.executeScript(
      `const a = document.createElement('a'); a.href = 'about:blank'; document.body.appendChild(a); a.click(); a.remove();`,
    );
    await sleep(800);
    await stillThePage(app);
    // a preview frame still gets its document
    const framed = await app.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const f = document.createElement('iframe');
       f.srcdoc = '<p id="x">预览</p>';
       f.onload = () => done(f.contentDocument ? f.contentDocument.getElementById('x').textContent : 'no document');
       document.body.appendChild(f);`,
    );
    assert.equal(framed, '预览');
    // a script sending the top frame to about:blank finds the page loaded again (a fresh
    // document: the mark set here is gone)
    try {
      await app.driver.executeScript(`window.__before = true; location.href = 'about:blank'`);
    } catch {
      // the driver may see the document go while the script returns
    }
    const deadline = Date.now() + PATIENCE_MS;
    let reloaded = false;
    while (Date.now() < deadline && !reloaded) {
      try {
        reloaded = await app.driver.executeScript(
          "return !window.__before && location.href === arguments[0] && document.readyState === 'complete' && document.getElementById('root')?.childElementCount > 0",
          START_URL,
        );
      } catch {
        reloaded = false;
      }
      if (!reloaded) await sleep(200);
    }
    assert.ok(reloaded, 'the page did not come back');
    await stillThePage(app);
  });
});
