import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';
import { collect, collectUntilError, relayAnswers, sse, streamedResponse } from '../../test/streamHelpers';
import type { ChatSettings } from './providerResolve';
import type { FallbackEntry } from './types';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const chat = await import('./llmChat');
const { copilotTokenCache } = await import('./copilotToken');
const { createStreamChat, modelCooldowns, NO_MODEL_AVAILABLE, NO_MODEL_CONFIGURED } = chat;

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  fake.reset();
  modelCooldowns.clear();
  copilotTokenCache.clear();
  fetchMock = vi.fn(async () => new Response('unexpected fetch', { status: 599 }));
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const user = [{ role: 'user' as const, content: 'hi' }];

function settings(over: Partial<ChatSettings> = {}): ChatSettings {
  return {
    llmConfig: { provider: 'openai', baseUrl: 'http://127.0.0.1:11434', model: 'gpt-4o' },
    providerConfigs: {
      openai: { apiKey: 'sk-openai', baseUrl: 'https://openai.test/v1', model: 'gpt-4o' },
      deepseek: { apiKey: 'sk-deep', baseUrl: 'https://deepseek.test/v1', model: 'deepseek-chat' },
      custom: { baseUrl: 'http://127.0.0.1:9000/v1', model: 'local' },
    },
    fallbacks: [],
    ...over,
  };
}

/** Per relay URL, what the host answers. */
function relayByUrl(answers: Record<string, Parameters<typeof relayAnswers>[0]>) {
  fake.handlers.set('llm_stream', (args) => {
    const answer = answers[String(args.url)];
    if (!answer) throw 'no answer for ' + String(args.url);
    return relayAnswers(answer)(args);
  });
}

const triedUrls = () => fake.calls.filter((c) => c.command === 'llm_stream').map((c) => c.args.url);
const text = (chunks: { content: string }[]) => chunks.map((c) => c.content).join('');

const OPENAI = 'https://openai.test/v1/chat/completions';
const DEEPSEEK = 'https://deepseek.test/v1/chat/completions';
const CUSTOM = 'http://127.0.0.1:9000/v1/chat/completions';

describe('chain and fallback', () => {
  it('fails with the configuration text when the primary model is empty', async () => {
    const s = settings({ llmConfig: { provider: 'deepseek', baseUrl: '', model: '' }, providerConfigs: {} });
    expect((await collectUntilError(createStreamChat(s)(user))).error).toBe(NO_MODEL_CONFIGURED);
  });

  it('fails with "所有模型均不可用" when no usable model and no fallback exist', async () => {
    // The screens pass the pair the user picked; it is taken whether usable or not.
    const s = settings({ llmConfig: { provider: 'deepseek', baseUrl: '', model: 'deepseek-chat' }, providerConfigs: {} });
    expect((await collectUntilError(createStreamChat(s)(user, undefined, 'deepseek-chat', 'deepseek'))).error).toBe(
      NO_MODEL_AVAILABLE,
    );
    expect(fake.calls).toEqual([]);
  });

  it('hands on every chunk, end marker included, and clears the cool-down on success', async () => {
    modelCooldowns.set('openai::gpt-4o', { failCount: 3, coolUntil: 0 });
    relayByUrl({ [OPENAI]: [{ chunk: sse({ content: 'he' }) }, { chunk: sse({ content: 'llo' }) }, { done: true }] });
    const chunks = await collect(createStreamChat(settings())(user));
    expect(chunks).toEqual([
      { content: 'he', done: false },
      { content: 'llo', done: false },
      { content: '', done: true },
    ]);
    expect(modelCooldowns.has('openai::gpt-4o')).toBe(false);
  });

  it('tries the fallbacks in order, each pair once, and reports the last error', async () => {
    const fallbacks: FallbackEntry[] = [
      { provider: 'openai', model: 'gpt-4o' },
      { provider: 'anthropic', model: 'claude' }, // no key: not usable, left out
      { provider: 'deepseek', model: 'deepseek-chat' },
      { provider: 'custom', model: 'local' },
    ];
    relayByUrl({
      [OPENAI]: { reject: '连接失败: refused' },
      [DEEPSEEK]: [{ error: 'HTTP 500 Internal Server Error: x' }],
      [CUSTOM]: [{ done: true }],
    });
    const { items, error } = await collectUntilError(createStreamChat(settings({ fallbacks }))(user));
    expect(triedUrls()).toEqual([OPENAI, DEEPSEEK, CUSTOM]);
    expect(items).toEqual([{ content: '', done: true }]);
    expect(error).toBe('custom/local 返回了空响应');
    expect([...modelCooldowns.keys()]).toEqual(['openai::gpt-4o', 'deepseek::deepseek-chat', 'custom::local']);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('goes on to the next pair after an empty reply and succeeds there', async () => {
    relayByUrl({ [OPENAI]: [{ chunk: sse({ content: '' }) }, { done: true }], [DEEPSEEK]: [{ chunk: sse({ content: 'ok' }) }, { done: true }] });
    const s = settings({ fallbacks: [{ provider: 'deepseek', model: 'deepseek-chat' }] });
    expect(text(await collect(createStreamChat(s)(user)))).toBe('ok');
    expect(modelCooldowns.get('openai::gpt-4o')?.failCount).toBe(1);
  });

  it('counts reasoning alone as a reply', async () => {
    relayByUrl({ [OPENAI]: [{ chunk: sse({ reasoning_content: 'hmm' }) }, { done: true }] });
    const s = settings({ fallbacks: [{ provider: 'deepseek', model: 'deepseek-chat' }] });
    const chunks = await collect(createStreamChat(s)(user));
    expect(chunks[0]).toEqual({ content: '', reasoning: 'hmm', done: false });
    expect(triedUrls()).toEqual([OPENAI]);
  });

  it('does not fall back after text was handed out: partial text, then the error', async () => {
    relayByUrl({ [OPENAI]: [{ chunk: sse({ content: 'half' }) }, { error: 'stream broke' }], [DEEPSEEK]: [{ done: true }] });
    const s = settings({ fallbacks: [{ provider: 'deepseek', model: 'deepseek-chat' }] });
    const { items, error } = await collectUntilError(createStreamChat(s)(user));
    expect(text(items)).toBe('half');
    expect(error).toBe('stream broke');
    expect(triedUrls()).toEqual([OPENAI]);
    expect(modelCooldowns.get('openai::gpt-4o')?.failCount).toBe(1);
  });

  it('skips a cooling pair without a word', async () => {
    modelCooldowns.set('openai::gpt-4o', { failCount: 1, coolUntil: Date.now() + 60_000 });
    relayByUrl({ [DEEPSEEK]: [{ chunk: sse({ content: 'from deepseek' }) }, { done: true }] });
    const s = settings({ fallbacks: [{ provider: 'deepseek', model: 'deepseek-chat' }] });
    expect(text(await collect(createStreamChat(s)(user)))).toBe('from deepseek');
    expect(triedUrls()).toEqual([DEEPSEEK]);
  });

  it('cools a pair for 1, 5, 25 and then 60 minutes, and a success resets it', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    let now = Date.UTC(2026, 0, 1);
    relayByUrl({ [OPENAI]: { reject: 'down' } });
    const cooledFor: number[] = [];
    for (let i = 0; i < 6; i++) {
      vi.setSystemTime(now);
      await collectUntilError(createStreamChat(settings())(user));
      const record = modelCooldowns.get('openai::gpt-4o')!;
      cooledFor.push((record.coolUntil - now) / 60_000);
      now = record.coolUntil + 1; // wait the cool-down out
    }
    expect(cooledFor).toEqual([1, 5, 25, 60, 60, 60]);
    expect(modelCooldowns.get('openai::gpt-4o')?.failCount).toBe(6);

    vi.setSystemTime(now);
    relayByUrl({ [OPENAI]: [{ chunk: sse({ content: 'back' }) }, { done: true }] });
    await collect(createStreamChat(settings())(user));
    expect(modelCooldowns.has('openai::gpt-4o')).toBe(false);
    relayByUrl({ [OPENAI]: { reject: 'down again' } });
    await collectUntilError(createStreamChat(settings())(user));
    expect(modelCooldowns.get('openai::gpt-4o')!.coolUntil - now).toBe(60_000);
  });

  it('marks and clears nothing when the caller abandons the stream, and removes its listeners', async () => {
    modelCooldowns.set('openai::gpt-4o', { failCount: 2, coolUntil: 0 });
    relayByUrl({ [OPENAI]: [{ chunk: sse({ content: 'first' }) }, { chunk: sse({ content: 'second' }) }] });
    const stream = createStreamChat(settings())(user);
    for await (const chunk of stream) {
      expect(chunk.content).toBe('first');
      break;
    }
    expect(fake.listening('llm-')).toEqual([]);
    expect(modelCooldowns.get('openai::gpt-4o')).toEqual({ failCount: 2, coolUntil: 0 });
  });
});

describe('dispatch', () => {
  it('uses the given provider and model even when another is current', async () => {
    relayByUrl({ [DEEPSEEK]: [{ chunk: sse({ content: 'x' }) }, { done: true }] });
    await collect(createStreamChat(settings())(user, 'sys', 'deepseek-reasoner', 'deepseek'));
    const args = fake.calls[0].args;
    expect(args.apiKey).toBe('sk-deep');
    expect(JSON.parse(String(args.body)).model).toBe('deepseek-reasoner');
  });

  it('sends a custom provider without a key as no key, cutting /chat/completions/ off its base', async () => {
    const s = settings({
      llmConfig: { provider: 'custom', baseUrl: '', model: 'local' },
      providerConfigs: { custom: { baseUrl: 'http://127.0.0.1:9000/v1/chat/completions/', model: 'local' } },
    });
    relayByUrl({ [CUSTOM]: [{ chunk: sse({ content: 'x' }) }, { done: true }] });
    await collect(createStreamChat(s)(user));
    expect(fake.calls[0].args).toMatchObject({ url: CUSTOM, apiKey: null, extraHeaders: null });
  });

  it('sends OpenRouter its title header', async () => {
    const s = settings({
      llmConfig: { provider: 'openrouter', baseUrl: '', model: 'openai/gpt-4o' },
      providerConfigs: { openrouter: { apiKey: 'sk-or', baseUrl: 'https://or.test/api/v1' } },
    });
    relayByUrl({ 'https://or.test/api/v1/chat/completions': [{ chunk: sse({ content: 'x' }) }, { done: true }] });
    await collect(createStreamChat(s)(user));
    expect(fake.calls[0].args.extraHeaders).toMatchObject({ 'X-Title': 'Quorvel' });
  });

  it('fetches Ollama directly under the URL without /v1', async () => {
    const s = settings({
      llmConfig: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'gemma3:latest' },
      providerConfigs: { ollama: { baseUrl: 'http://127.0.0.1:11434/v1' } },
    });
    fetchMock.mockResolvedValue(streamedResponse(['{"message":{"content":"hey"},"done":true}\n']));
    expect(await collect(createStreamChat(s)(user))).toEqual([{ content: 'hey', done: true }]);
    expect(fetchMock.mock.calls[0][0]).toBe('http://127.0.0.1:11434/api/chat');
  });

  it('works out of the box with the default local Ollama address', async () => {
    const s = settings({ llmConfig: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'gemma3:latest' }, providerConfigs: {} });
    fetchMock.mockResolvedValue(streamedResponse(['{"message":{"content":"hey"}}\n']));
    await collect(createStreamChat(s)(user));
    expect(fetchMock.mock.calls[0][0]).toBe('http://127.0.0.1:11434/api/chat');
  });

  it('streams Anthropic from the page with its key and the browser-access header', async () => {
    const s = settings({
      llmConfig: { provider: 'anthropic', baseUrl: 'http://127.0.0.1:11434', model: 'claude-sonnet-4-5' },
      providerConfigs: { anthropic: { apiKey: 'sk-ant' } },
    });
    fetchMock.mockResolvedValue(streamedResponse(['data: {"type":"content_block_delta","delta":{"text":"hi"}}\n']));
    await collect(createStreamChat(s)(user));
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('https://api.anthropic.com/v1/messages');
    expect(init.headers['x-api-key']).toBe('sk-ant');
    expect(init.headers['anthropic-dangerous-direct-browser-access']).toBe('true');
  });

  it('exchanges a GitHub OAuth token and sends the Copilot headers', async () => {
    const s = settings({
      llmConfig: { provider: 'copilot', baseUrl: '', model: 'gpt-4o' },
      providerConfigs: { copilot: { apiKey: 'gho_abc' } },
    });
    fetchMock.mockResolvedValue(
      new Response(JSON.stringify({ token: 'cop-1', expires_at: Math.floor(Date.now() / 1000) + 1800 }), { status: 200 }),
    );
    relayByUrl({ 'https://api.githubcopilot.com/chat/completions': [{ chunk: sse({ content: 'x' }) }, { done: true }] });
    await collect(createStreamChat(s)(user));
    expect(fetchMock.mock.calls[0][0]).toBe('https://api.github.com/copilot_internal/v2/token');
    expect(fetchMock.mock.calls[0][1].headers).toEqual({ Authorization: 'token gho_abc', Accept: 'application/json' });
    expect(fake.calls[0].args).toMatchObject({
      apiKey: 'cop-1',
      extraHeaders: {
        'editor-version': 'vscode/1.96.0',
        'editor-plugin-version': 'copilot/1.256.0',
        'openai-organization': 'github-copilot',
      },
    });
  });
});

describe('keys and addresses stay with their provider', () => {
  it('does not send the Ollama address for a provider that has no address of its own', async () => {
    // DeepSeek is current, has a key but no base URL; llmConfig.baseUrl is still Ollama's.
    const s = settings({
      llmConfig: { provider: 'deepseek', baseUrl: 'http://127.0.0.1:11434', model: 'deepseek-chat' },
      providerConfigs: { deepseek: { apiKey: 'sk-deep', model: 'deepseek-chat' } },
    });
    expect((await collectUntilError(createStreamChat(s)(user))).error).toBe(NO_MODEL_CONFIGURED);
    expect((await collectUntilError(createStreamChat(s)(user, undefined, 'deepseek-chat', 'deepseek'))).error).toBe(
      NO_MODEL_AVAILABLE,
    );
    expect(fake.calls).toEqual([]);
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("does not send the previous provider's key after a provider switch", async () => {
    vi.resetModules();
    const { useSettingsStore } = await import('../stores/settingsStore');
    const { createStreamChat: fresh } = await import('./llmChat');
    const store = useSettingsStore.getState();
    store.setLlmConfig({ provider: 'openai', model: 'gpt-4o', apiKey: 'sk-openai' });
    store.setProviderConfig('custom', { baseUrl: 'http://127.0.0.1:9000/v1', model: 'local' });
    store.setLlmConfig({ provider: 'custom', model: 'local' });
    const { llmConfig, providerConfigs, fallbacks } = useSettingsStore.getState();
    relayByUrl({ [CUSTOM]: [{ chunk: sse({ content: 'x' }) }, { done: true }] });
    await collect(fresh({ llmConfig, providerConfigs, fallbacks })(user));
    expect(fake.calls[0].args.apiKey).toBeNull();
  });
});
