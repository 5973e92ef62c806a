// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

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

describe('a write that local storage refuses', () => {
  async function freshStores() {
    vi.resetModules();
    return {
      settings: (await import('./settingsStore')).useSettingsStore,
      language: (await import('./languageStore')).useLanguageStore,
      refused: (await import('./refusedWrites')).useRefusedWrites,
    };
  }
  const refuseWrites = (error: unknown) =>
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw error;
    });
  const full = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');

  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['a full storage', full(), { full: true, message: expect.stringContaining('The quota has been exceeded.') }],
    ['another refusal', new DOMException('denied', 'SecurityError'), { full: false, message: expect.stringContaining('denied') }],
  ])('is reported with its cause, %s, and the change lives in memory', async (_name, error, report) => {
    const { settings, refused } = await freshStores();
    refuseWrites(error);
    settings.getState().setTheme('light');
    expect(refused.getState().refused).toEqual({ [KEY]: report });
    expect(settings.getState().theme).toBe('light');
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('is cleared by the next write of the same store that lands, which keeps the refused change too', async () => {
    const { settings, language, refused } = await freshStores();
    const refusing = refuseWrites(full());
    settings.getState().setTheme('light');
    language.getState().toggleLang();
    expect(Object.keys(refused.getState().refused)).toEqual([KEY, 'my-app-lang']);
    refusing.mockRestore();
    // Another store's write says nothing about this one.
    language.getState().toggleLang();
    expect(Object.keys(refused.getState().refused)).toEqual([KEY]);
    settings.getState().setLlmConfig({ model: 'm2' });
    expect(refused.getState().refused).toEqual({});
    const again = await freshStores();
    expect(again.settings.getState().theme).toBe('light');
    expect(again.settings.getState().llmConfig.model).toBe('m2');
  });

  it('shows again after the notice was closed when another write is refused', async () => {
    const { settings, refused } = await freshStores();
    refuseWrites(full());
    settings.getState().setTheme('light');
    refused.getState().dismiss();
    expect(refused.getState().dismissed).toBe(true);
    settings.getState().setTheme('dark');
    expect(refused.getState().dismissed).toBe(false);
    expect(Object.keys(refused.getState().refused)).toEqual([KEY]);
  });
});
