// A key saved through the bridge lands in the Secret Service, where secret-tool sees it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { secretOf, useApp } from './harness.mjs';

const app = useApp();

test('llm_save_key stores the key where secret-tool finds it', async () => {
  const key = `sk-e2e-${process.pid}-${Date.now()}`;
  const saved = await app.invoke('llm_save_key', { provider: 'deepseek', apiKey: key });
  assert.deepEqual(saved, { ok: true, value: null });
  assert.equal(secretOf('llm-key-deepseek'), key);
  assert.deepEqual(await app.invoke('llm_get_key', { provider: 'deepseek' }), { ok: true, value: key });
  const cleared = await app.invoke('llm_clear_key', { provider: 'deepseek' });
  assert.equal(cleared.ok, true, JSON.stringify(cleared));
  assert.equal(secretOf('llm-key-deepseek'), null);
});
