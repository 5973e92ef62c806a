// The web view is not private: local storage and IndexedDB survive a restart, and live under
// the XDG data folder in "com.quorvel.app".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { withApp, useProfile } from './harness.mjs';

const profile = useProfile();

const WRITE = `const done = arguments[arguments.length - 1];
  localStorage.setItem('quorvel-markdown-draft', '# 草稿\\n正文');
  const open = indexedDB.open('quorvel-images', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('images');
  open.onerror = () => done('open failed');
  open.onsuccess = () => {
    const tx = open.result.transaction('images', 'readwrite');
    tx.objectStore('images').put('data:image/png;base64,AAAA', 'img-1');
    tx.oncomplete = () => { open.result.close(); done('ok'); };
    tx.onerror = () => done('write failed');
  };`;

const READ = `const done = arguments[arguments.length - 1];
  const draft = localStorage.getItem('quorvel-markdown-draft');
  const open = indexedDB.open('quorvel-images', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('images');
  open.onerror = () => done({ draft, image: 'open failed' });
  open.onsuccess = () => {
    const req = open.result.transaction('images').objectStore('images').get('img-1');
    req.onsuccess = () => done({ draft, image: req.result ?? null });
    req.onerror = () => done({ draft, image: 'read failed' });
  };`;

test('local storage and IndexedDB survive a restart', async () => {
  await withApp(profile, async (first) => {
    assert.equal(await first.driver.executeAsyncScript(WRITE), 'ok');
  });
  assert.ok(existsSync(path.join(profile.data, 'com.quorvel.app')), 'no data folder under XDG_DATA_HOME');

  await withApp(profile, async (second) => {
    assert.deepEqual(await second.driver.executeAsyncScript(READ), {
      draft: '# 草稿\n正文',
      image: 'data:image/png;base64,AAAA',
    });
  });
});

test('another data folder starts empty', async () => {
  await withApp(async (app) => {
    assert.deepEqual(await app.driver.executeAsyncScript(READ), { draft: null, image: null });
  });
});
