// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';

const KEY = 'quorvel-config';

async function freshStore() {
  vi.resetModules();
  return (await import('./settingsStore')).useSettingsStore;
}

interface Persisted {
  state: { fallbacks: unknown; providerConfigs: Record<string, unknown>; [key: string]: unknown };
  version: number;
}

function stored(): Persisted {
  return JSON.parse(localStorage.getItem(KEY) ?? 'null');
}

beforeEach(() => localStorage.clear());

describe('settings store', () => {
  it('starts with the defaults when nothing is stored', async () => {
    const s = (await freshStore()).getState();
    expect(s.llmConfig).toEqual({ provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'gemma3:latest' });
    expect(s.providerConfigs).toEqual({});
    expect(s.fallbacks).toEqual([]);
    expect(s.theme).toBe('dark');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('writes the envelope with version 0 after every change', async () => {
    const store = await freshStore();
    store.getState().setTheme('light');
    expect(stored()).toEqual({
      state: {
        llmConfig: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'gemma3:latest' },
        providerConfigs: {},
        fallbacks: [],
        theme: 'light',
      },
      version: 0,
    });
    store.getState().setFallbacks([{ provider: 'openai', model: 'gpt-4o' }]);
    expect(stored().state.fallbacks).toEqual([{ provider: 'openai', model: 'gpt-4o' }]);
  });

  it('never writes a key, but keeps it in memory', async () => {
    const store = await freshStore();
    store.getState().setLlmConfig({ apiKey: 'sk-current', embeddingApiKey: 'sk-embed' });
    store.getState().setProviderConfig('openai', { baseUrl: 'https://o.example/v1', model: 'gpt-4o', apiKey: 'sk-openai' });
    const text = localStorage.getItem(KEY) ?? '';
    expect(text).not.toContain('sk-');
    expect(text).not.toContain('apiKey');
    expect(stored().state.providerConfigs.openai).toEqual({ baseUrl: 'https://o.example/v1', model: 'gpt-4o' });
    expect(store.getState().llmConfig.apiKey).toBe('sk-current');
    expect(store.getState().llmConfig.embeddingApiKey).toBe('sk-embed');
    expect(store.getState().providerConfigs.openai?.apiKey).toBe('sk-openai');
  });

  it('merges a partial llmConfig shallowly', async () => {
    const store = await freshStore();
    store.getState().setLlmConfig({ imageModel: 'img-1' });
    expect(store.getState().llmConfig).toEqual({
      provider: 'ollama',
      baseUrl: 'http://127.0.0.1:11434',
      model: 'gemma3:latest',
      imageModel: 'img-1',
    });
  });

  it('drops the in-memory key of the old provider when the provider changes', async () => {
    const store = await freshStore();
    store.getState().setLlmConfig({ provider: 'deepseek', apiKey: 'sk-deep' });
    expect(store.getState().llmConfig.apiKey).toBe('sk-deep');
    store.getState().setLlmConfig({ model: 'deepseek-chat' });
    expect(store.getState().llmConfig.apiKey).toBe('sk-deep');
    store.getState().setLlmConfig({ provider: 'custom', model: '' });
    expect(store.getState().llmConfig.apiKey).toBeUndefined();
    // The base URL is left as it was.
    expect(store.getState().llmConfig.baseUrl).toBe('http://127.0.0.1:11434');
  });

  it('keeps the first-set order of provider entries, also across a reload', async () => {
    let store = await freshStore();
    store.getState().setProviderConfig('openai', { model: 'a' });
    store.getState().setProviderConfig('deepseek', { model: 'b' });
    store.getState().setProviderConfig('openai', { model: 'c' });
    expect(Object.keys(store.getState().providerConfigs)).toEqual(['openai', 'deepseek']);
    store = await freshStore();
    expect(Object.keys(store.getState().providerConfigs)).toEqual(['openai', 'deepseek']);
    expect(store.getState().providerConfigs.openai).toEqual({ model: 'c' });
  });

  it('replaces each top-level member whole on load, filling nothing from the defaults', async () => {
    localStorage.setItem(
      KEY,
      JSON.stringify({ state: { llmConfig: { provider: 'openai', baseUrl: 'https://x' } }, version: 0 }),
    );
    const s = (await freshStore()).getState();
    expect(s.llmConfig).toEqual({ provider: 'openai', baseUrl: 'https://x' });
    expect(s.theme).toBe('dark');
    expect(s.fallbacks).toEqual([]);
  });

  it.each([
    ['version 1', JSON.stringify({ state: { theme: 'light' }, version: 1 })],
    ['not JSON', '{"state":'],
    ['a JSON null', 'null'],
    ['a state that is no object', JSON.stringify({ state: 'light', version: 0 })],
  ])('ignores a stored value with %s', async (_label, text) => {
    localStorage.setItem(KEY, text);
    const s = (await freshStore()).getState();
    expect(s.theme).toBe('dark');
    expect(s.llmConfig.model).toBe('gemma3:latest');
  });

  it('takes no stored member that would replace an action or has the wrong shape', async () => {
    localStorage.setItem(
      KEY,
      JSON.stringify({ state: { setTheme: 1, fallbacks: 'x', providerConfigs: [], theme: 'light' }, version: 0 }),
    );
    const store = await freshStore();
    expect(store.getState().fallbacks).toEqual([]);
    expect(store.getState().providerConfigs).toEqual({});
    expect(store.getState().theme).toBe('light');
    store.getState().setTheme('dark');
    expect(store.getState().theme).toBe('dark');
  });

  it('works in memory when local storage refuses writes', async () => {
    const store = await freshStore();
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(() => store.getState().setTheme('light')).not.toThrow();
    expect(store.getState().theme).toBe('light');
    spy.mockRestore();
  });
});
