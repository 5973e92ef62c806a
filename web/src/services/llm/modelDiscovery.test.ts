import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { copilotTokenCache } from './copilotToken';
import { listProviderModels, openAiModelsUrl } from './modelDiscovery';
import { COPILOT_MODEL_CATALOG, PROVIDER_MODEL_CATALOGS, SILICONFLOW_MODELS_URL } from './providerCatalog';
import { COPILOT_API_BASE_URL } from './llmEndpoints';

type Answer = { status?: number; body?: unknown; raw?: string } | Error;
let answers: Record<string, Answer>;
let asked: { url: string; headers: Record<string, string> }[];

beforeEach(() => {
  answers = {};
  asked = [];
  copilotTokenCache.clear();
  vi.stubGlobal('fetch', async (url: string, init: { headers?: Record<string, string> }) => {
    asked.push({ url, headers: init?.headers ?? {} });
    const answer = answers[url];
    if (!answer) throw new TypeError('Load failed');
    if (answer instanceof Error) throw answer;
    const status = answer.status ?? 200;
    const text = answer.raw ?? JSON.stringify(answer.body);
    return new Response(text, { status });
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('the models address of an OpenAI-compatible base', () => {
  it.each([
    ['https://x.test/v1', 'https://x.test/v1/models'],
    ['https://x.test/v1///', 'https://x.test/v1/models'],
    ['https://x.test/api', 'https://x.test/api/v1/models'],
    // A base that ends in another API version is already versioned.
    ['https://ark.test/api/v3', 'https://ark.test/api/v3/models'],
    ['https://ark.test/api/v3/', 'https://ark.test/api/v3/models'],
    ['https://x.test/compatible-mode/v1', 'https://x.test/compatible-mode/v1/models'],
    ['https://x.test/v1beta', 'https://x.test/v1beta/v1/models'],
  ])('%s asks %s', (base, url) => expect(openAiModelsUrl(base)).toBe(url));
});

describe('listProviderModels', () => {
  it('asks Ollama at /api/tags of localhost when no base is set, with no headers', async () => {
    answers['http://localhost:11434/api/tags'] = { body: { models: [{ name: 'gemma3:latest' }, { name: 'qwen3:8b' }] } };
    await expect(listProviderModels('ollama')).resolves.toEqual(['gemma3:latest', 'qwen3:8b']);
    expect(asked).toEqual([{ url: 'http://localhost:11434/api/tags', headers: {} }]);
  });

  it('cuts a final /v1/ from the Ollama base, and reads a reply without models as empty', async () => {
    answers['http://127.0.0.1:11434/api/tags'] = { body: {} };
    await expect(listProviderModels('ollama', 'http://127.0.0.1:11434/v1/')).resolves.toEqual([]);
    expect(asked[0].url).toBe('http://127.0.0.1:11434/api/tags');
  });

  it('fails for a refused Ollama list with the status', async () => {
    answers['http://localhost:11434/api/tags'] = { status: 404, body: {} };
    const failure = await listProviderModels('ollama').catch((e: unknown) => String(e));
    expect(failure).toBe('Error: HTTP 404');
  });

  it('passes a network failure of Ollama on', async () => {
    await expect(listProviderModels('ollama', 'http://127.0.0.1:1')).rejects.toThrow('Load failed');
  });

  it('asks a custom /v1/ base without a key at base/models with no Authorization', async () => {
    answers['https://c.test/v1/models'] = { body: { data: [{ id: 'm1' }, { id: '' }, { id: 'm2' }] } };
    await expect(listProviderModels('custom', 'https://c.test/v1/')).resolves.toEqual(['m1', 'm2']);
    expect(asked).toEqual([{ url: 'https://c.test/v1/models', headers: {} }]);
  });

  it('sends the key as a bearer header and asks a Volcengine base below its own version', async () => {
    answers['https://ark.test/api/v3/models'] = { body: { data: [{ id: 'doubao-seed' }] } };
    await expect(listProviderModels('volcengine', 'https://ark.test/api/v3', 'ark-key')).resolves.toEqual(['doubao-seed']);
    expect(asked).toEqual([{ url: 'https://ark.test/api/v3/models', headers: { Authorization: 'Bearer ark-key' } }]);
  });

  it.each<[string, Answer | undefined]>([
    ['a network failure', undefined],
    ['a refusal', { status: 401, body: { error: 'no' } }],
    ['an unreadable body', { raw: '<html>' }],
    ['an empty list', { body: { data: [] } }],
  ])('gives the catalog after %s of an OpenAI-compatible list', async (_label, answer) => {
    if (answer) answers['https://o.test/v1/models'] = answer;
    await expect(listProviderModels('openai', 'https://o.test/v1', 'sk')).resolves.toEqual(PROVIDER_MODEL_CATALOGS.openai);
  });

  it('gives the catalog without asking when there is no base or no key', async () => {
    await expect(listProviderModels('deepseek', '', 'sk')).resolves.toEqual(['deepseek-chat', 'deepseek-reasoner']);
    await expect(listProviderModels('deepseek', 'https://d.test/v1')).resolves.toEqual(['deepseek-chat', 'deepseek-reasoner']);
    await expect(listProviderModels('siliconflow')).resolves.toEqual([]);
    expect(asked).toEqual([]);
  });

  it('asks SiliconFlow at its own list whatever the base says, and reports a refusal', async () => {
    answers[SILICONFLOW_MODELS_URL] = { body: { data: [{ id: 'Qwen/Qwen3-8B' }] } };
    await expect(listProviderModels('siliconflow', 'https://elsewhere.test/v1', 'sf')).resolves.toEqual(['Qwen/Qwen3-8B']);
    expect(asked[0]).toEqual({ url: SILICONFLOW_MODELS_URL, headers: { Authorization: 'Bearer sf' } });
    answers[SILICONFLOW_MODELS_URL] = { status: 403, body: {} };
    await expect(listProviderModels('siliconflow', '', 'sf')).rejects.toThrow('HTTP 403');
  });

  it('puts a Copilot model named by a path first, once, then the rest of the catalog', async () => {
    answers[COPILOT_API_BASE_URL + '/models'] = {
      body: { data: [{ name: 'publishers/openai/models/gpt-4o' }, { id: 'custom-x' }, { id: 'gpt-4o-mini' }, {}] },
    };
    const list = await listProviderModels('copilot', undefined, 'ghp_personal');
    expect(list.slice(0, 3)).toEqual(['gpt-4o', 'custom-x', 'gpt-4o-mini']);
    expect(list.filter((m) => m === 'gpt-4o')).toHaveLength(1);
    expect(list).toHaveLength(COPILOT_MODEL_CATALOG.length + 1);
    expect(asked[0].headers).toEqual({ Authorization: 'Bearer ghp_personal' });
  });

  it('gives exactly the Copilot catalog after a 401, and fails on a body that is not JSON', async () => {
    answers[COPILOT_API_BASE_URL + '/models'] = { status: 401, raw: 'no' };
    await expect(listProviderModels('copilot')).resolves.toEqual(COPILOT_MODEL_CATALOG);
    answers[COPILOT_API_BASE_URL + '/models'] = { raw: 'not json' };
    await expect(listProviderModels('copilot', undefined, 'ghp_x')).rejects.toThrow();
  });
});
