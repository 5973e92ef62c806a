import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

beforeEach(() => fake.reset());

describe('loading stored provider keys', () => {
  it('asks all 13 providers and fills only non-empty keys, keeping each entry', async () => {
    vi.resetModules();
    const { useSettingsStore } = await import('../stores/settingsStore');
    const { loadStoredProviderKeys, KEY_PROVIDER_IDS } = await import('../llm/llmKeys');
    const store = useSettingsStore.getState();
    store.setLlmConfig({ provider: 'deepseek', model: 'deepseek-chat' });
    store.setProviderConfig('deepseek', { baseUrl: 'https://d/v1', model: 'deepseek-chat' });
    store.setProviderConfig('openai', { baseUrl: 'https://o/v1', apiKey: 'typed' });
    const keys: Record<string, unknown> = { deepseek: 'sk-deep', anthropic: 'sk-ant', openai: '', minimax: null };
    fake.handlers.set('llm_get_key', ({ provider }) => {
      if (provider === 'copilot') throw '无法读取凭据';
      return keys[String(provider)] ?? null;
    });
    await loadStoredProviderKeys();
    expect(fake.calls.map((c) => c.args.provider)).toEqual(KEY_PROVIDER_IDS);
    const s = useSettingsStore.getState();
    expect(s.providerConfigs.deepseek).toEqual({ baseUrl: 'https://d/v1', model: 'deepseek-chat', apiKey: 'sk-deep' });
    expect(s.providerConfigs.anthropic).toEqual({ apiKey: 'sk-ant' });
    expect(s.providerConfigs.openai).toEqual({ baseUrl: 'https://o/v1', apiKey: 'typed' });
    expect(s.providerConfigs.minimax).toBeUndefined();
    expect(s.providerConfigs.copilot).toBeUndefined();
    expect(s.llmConfig.apiKey).toBe('sk-deep');
  });

  it('wraps the key commands with their argument keys', async () => {
    const keys = await import('../llm/llmKeys');
    for (const c of ['llm_key_status', 'llm_save_key', 'llm_clear_key']) fake.handlers.set(c, () => null);
    await keys.llmKeyStatus('openai');
    await keys.llmSaveKey('openai', ' sk ');
    await keys.llmClearKey('openai');
    expect(fake.calls).toEqual([
      { command: 'llm_key_status', args: { provider: 'openai' } },
      { command: 'llm_save_key', args: { provider: 'openai', apiKey: ' sk ' } },
      { command: 'llm_clear_key', args: { provider: 'openai' } },
    ]);
  });
});

describe('update check', () => {
  const load = async () => import('./updateCheck');

  it.each([
    ['1.2', '1.2.0', 0],
    ['1.10.0', '1.9.9', 1],
    ['0.1.1', '0.1.2', -1],
    ['1.x.3', '1.0.3', 0],
    ['2', '1.9.9', 1],
  ])('compareVersions(%s, %s) has sign %d', async (a, b, sign) => {
    const { compareVersions } = await load();
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  it.each([
    ['<a href="/o/r/releases/tag/v0.1.1">', '0.1.1', false],
    ['x releases/tag/v0.2.0 y releases/tag/v9.9.9', '0.2.0', true],
    ['releases/tag/v1.2.3-beta', '1.2.3', true],
    ['releases/tag/v1.2 then releases/tag/v0.1.10', '0.1.10', true],
  ])('page %j names %s (update: %s)', async (page, latest, hasUpdate) => {
    const { checkForUpdate } = await load();
    fake.handlers.set('fetch_text', () => page);
    await expect(checkForUpdate('https://product.test/index.html', 1234)).resolves.toEqual({ hasUpdate, latest });
    expect(fake.calls[0]).toEqual({ command: 'fetch_text', args: { url: 'https://product.test/index.html?_=1234' } });
  });

  it('fails when the page names no three-part version', async () => {
    const { checkForUpdate } = await load();
    fake.handlers.set('fetch_text', () => '<html>404 releases/tag/v1.2</html>');
    await expect(checkForUpdate('https://product.test/index.html')).rejects.toThrow('无法从产品页解析版本信息');
  });

  it('passes a refused fetch on', async () => {
    const { checkForUpdate } = await load();
    fake.handlers.set('fetch_text', () => {
      throw '连接失败: x';
    });
    await expect(checkForUpdate('https://product.test/index.html')).rejects.toBe('连接失败: x');
  });

  it('does nothing without a product page setting', async () => {
    const { checkForUpdate } = await load();
    await expect(checkForUpdate('')).resolves.toBeNull();
    expect(fake.calls).toEqual([]);
  });
});
