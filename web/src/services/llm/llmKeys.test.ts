import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

beforeEach(() => fake.reset());

describe('loading stored provider keys', () => {
  it('asks all 13 providers and fills only non-empty keys, keeping each entry', async () => {
    vi.resetModules();
    const { useSettingsStore } = await import('../stores/settingsStore');
    const { loadStoredProviderKeys, KEY_PROVIDER_IDS } = await import('./llmKeys');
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
    const keys = await import('./llmKeys');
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
