import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  isModelUsable,
  pickPrimaryModel,
  resolveProviderApiKey,
  resolveProviderBaseUrl,
  type ChatSettings,
} from './providerResolve';
import { copilotTokenCache, expiryInstant, resolveCopilotToken } from './copilotToken';
import type { ProviderId } from './types';

const base = (over: Partial<ChatSettings> = {}): ChatSettings => ({
  llmConfig: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'gemma3:latest' },
  providerConfigs: {},
  fallbacks: [],
  ...over,
});

describe('resolving keys and base URLs', () => {
  it('takes the provider entry first, an empty key counting as set', () => {
    const s = base({
      llmConfig: { provider: 'openai', baseUrl: 'x', model: 'm', apiKey: 'sk-current' },
      providerConfigs: { openai: { apiKey: '' } },
    });
    expect(resolveProviderApiKey(s, 'openai')).toBe('');
  });

  it('uses llmConfig.apiKey for the current provider only', () => {
    const s = base({ llmConfig: { provider: 'openai', baseUrl: 'x', model: 'm', apiKey: 'sk-current' } });
    expect(resolveProviderApiKey(s, 'openai')).toBe('sk-current');
    expect(resolveProviderApiKey(s, 'deepseek')).toBeUndefined();
  });

  it.each([
    ['https://h/v1/chat/completions/', 'https://h/v1'],
    ['https://h/v1/chat/completions', 'https://h/v1'],
    ['https://h/v1/', 'https://h/v1'],
    ['https://h/v1//', 'https://h/v1/'],
    ['https://h/chat/completions/chat/completions', 'https://h/chat/completions'],
    ['', ''],
  ])('base %j resolves to %j', (url, expected) => {
    expect(resolveProviderBaseUrl(base({ providerConfigs: { openai: { baseUrl: url } } }), 'openai')).toBe(expected);
  });

  it('lends llmConfig.baseUrl to Ollama while it is current, never to another provider', () => {
    expect(resolveProviderBaseUrl(base(), 'ollama')).toBe('http://127.0.0.1:11434');
    const switched = base({ llmConfig: { provider: 'deepseek', baseUrl: 'http://127.0.0.1:11434', model: 'deepseek-chat' } });
    expect(resolveProviderBaseUrl(switched, 'deepseek')).toBeUndefined();
    expect(resolveProviderBaseUrl(switched, 'ollama')).toBeUndefined();
    const custom = base({ llmConfig: { provider: 'custom', baseUrl: 'http://127.0.0.1:11434', model: 'x' } });
    expect(resolveProviderBaseUrl(custom, 'custom')).toBeUndefined();
  });
});

describe('usable models', () => {
  const s = base({
    llmConfig: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'g' },
    providerConfigs: {
      openai: { apiKey: 'k' },
      deepseek: { baseUrl: 'https://d' },
      minimax: { apiKey: 'k', baseUrl: 'https://m' },
      anthropic: { apiKey: 'k' },
      copilot: { apiKey: 'gho_x' },
      custom: { baseUrl: 'http://127.0.0.1:1' },
      nvidia: { apiKey: '', baseUrl: 'https://n' },
    },
  });
  it.each([
    ['ollama', 'g', true],
    ['ollama', '', false],
    ['openai', 'm', false],
    ['deepseek', 'm', false],
    ['minimax', 'm', true],
    ['anthropic', 'm', true],
    ['copilot', 'm', true],
    ['custom', 'm', true],
    ['nvidia', 'm', false],
    ['siliconflow', 'm', false],
  ])('%s with model %j: %s', (provider, model, usable) => {
    expect(isModelUsable(s, provider as ProviderId, model)).toBe(usable);
  });
});

describe('primary model', () => {
  const s = base({
    llmConfig: { provider: 'deepseek', baseUrl: '', model: 'llm-model' },
    providerConfigs: {
      anthropic: { apiKey: 'k' }, // usable by key, but no model of its own
      deepseek: { model: 'deepseek-chat' }, // no key: not usable
      openai: { apiKey: 'k', baseUrl: 'https://o', model: 'gpt-4o' },
      minimax: { apiKey: 'k', baseUrl: 'https://m', model: 'MiniMax-M1' },
    },
  });

  it('takes a given provider with its given, own or current model, usable or not', () => {
    expect(pickPrimaryModel(s, 'deepseek', 'x')).toEqual({ provider: 'deepseek', model: 'x' });
    expect(pickPrimaryModel(s, 'deepseek')).toEqual({ provider: 'deepseek', model: 'deepseek-chat' });
    expect(pickPrimaryModel(s, 'stepfun')).toEqual({ provider: 'stepfun', model: '' });
    const current = base({ llmConfig: { provider: 'stepfun', baseUrl: '', model: 'step-2' } });
    expect(pickPrimaryModel(current, 'stepfun')).toEqual({ provider: 'stepfun', model: 'step-2' });
  });

  it('falls to the first usable provider entry in map order', () => {
    expect(pickPrimaryModel(s)).toEqual({ provider: 'openai', model: 'gpt-4o' });
  });

  it('keeps the current provider when it is usable', () => {
    const usable = { ...s, providerConfigs: { ...s.providerConfigs, deepseek: { apiKey: 'k', baseUrl: 'https://d', model: 'deepseek-chat' } } };
    expect(pickPrimaryModel(usable)).toEqual({ provider: 'deepseek', model: 'deepseek-chat' });
    expect(pickPrimaryModel(usable, undefined, 'deepseek-reasoner')).toEqual({ provider: 'deepseek', model: 'deepseek-reasoner' });
  });

  it('gives the current provider with an empty model when nothing is usable', () => {
    expect(pickPrimaryModel(base({ llmConfig: { provider: 'openai', baseUrl: '', model: 'm' } }))).toEqual({ provider: 'openai', model: '' });
  });
});

describe('Copilot token exchange', () => {
  let fetchMock: ReturnType<typeof vi.fn>;
  const reply = (token: string, expires: unknown) =>
    new Response(JSON.stringify({ token, expires_at: expires }), { status: 200 });
  beforeEach(() => {
    copilotTokenCache.clear();
    fetchMock = vi.fn();
    vi.stubGlobal('fetch', fetchMock);
  });
  afterEach(() => vi.unstubAllGlobals());

  it('uses a token without an OAuth prefix unchanged against GitHub Models', async () => {
    await expect(resolveCopilotToken('github_pat_x')).resolves.toEqual({
      token: 'github_pat_x',
      baseUrl: 'https://models.inference.ai.azure.com',
    });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('caches per GitHub token and never hands one account the token of another', async () => {
    const inAnHour = Math.floor(Date.now() / 1000) + 3600;
    fetchMock.mockResolvedValueOnce(reply('cop-A', inAnHour)).mockResolvedValueOnce(reply('cop-B', inAnHour));
    expect((await resolveCopilotToken('gho_A')).token).toBe('cop-A');
    expect((await resolveCopilotToken('gho_A')).token).toBe('cop-A');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(await resolveCopilotToken('ghu_B')).toEqual({ token: 'cop-B', baseUrl: 'https://api.githubcopilot.com' });
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(fetchMock.mock.calls[1][1].headers.Authorization).toBe('token ghu_B');
  });

  it('exchanges again when the cached token expires within 5 minutes', async () => {
    fetchMock.mockResolvedValueOnce(reply('old', new Date(Date.now() + 4 * 60_000).toISOString()));
    fetchMock.mockResolvedValueOnce(reply('new', Date.now() + 3_600_000));
    await resolveCopilotToken('gho_A');
    expect((await resolveCopilotToken('gho_A')).token).toBe('new');
  });

  it.each([
    ['a refused exchange', () => new Response('no', { status: 401 })],
    ['a network failure', () => Promise.reject(new TypeError('Load failed'))],
  ])('falls back to the GitHub token on %s', async (_label, answer) => {
    fetchMock.mockImplementation(answer);
    await expect(resolveCopilotToken('gho_A')).resolves.toEqual({ token: 'gho_A', baseUrl: 'https://api.githubcopilot.com' });
  });

  it.each([
    [1767225600, 1767225600000],
    [1767225600000, 1767225600000],
    ['2026-01-01T00:00:00Z', 1767225600000],
    ['not a date', null],
    [null, null],
  ])('reads expires_at %j as %j', (value, ms) => {
    expect(expiryInstant(value)).toBe(ms);
  });
});
