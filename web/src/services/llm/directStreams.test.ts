import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { anthropicSystemText, ollamaRoot, streamAnthropicChat, streamOllamaChat } from './directStreams';
import { collect, collectUntilError, streamedResponse } from '../../test/streamHelpers';

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

const user = [{ role: 'user' as const, content: 'hi' }];

describe('Ollama native stream', () => {
  it.each([
    ['http://127.0.0.1:11434', 'http://127.0.0.1:11434'],
    ['http://h:1/v1', 'http://h:1'],
    ['http://h:1/v1/', 'http://h:1'],
    ['http://h:1/api', 'http://h:1/api'],
  ])('root of %s is %s', (base, root) => expect(ollamaRoot(base)).toBe(root));

  it('posts the chat with the system prompt first and reads NDJSON split across chunks', async () => {
    const text = '{"message":{"content":"你好"},"done":false}\n{"message":{"content":"!"}}\n\n{"done":true}\n';
    const bytes = new TextEncoder().encode(text);
    // Cut inside the multi-byte "你" and inside a JSON line.
    fetchMock.mockResolvedValue(streamedResponse([bytes.slice(0, 24), bytes.slice(24, 50), bytes.slice(50)]));
    const chunks = await collect(streamOllamaChat('http://h:1/v1', 'gemma3', user, 'sys'));
    expect(chunks).toEqual([
      { content: '你好', done: false },
      { content: '!', done: false },
      { content: '', done: true },
    ]);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('http://h:1/api/chat');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(JSON.parse(init.body)).toEqual({
      model: 'gemma3',
      messages: [{ role: 'system', content: 'sys' }, { role: 'user', content: 'hi' }],
      stream: true,
    });
  });

  it('skips lines that are not JSON and drops an unfinished last line', async () => {
    fetchMock.mockResolvedValue(streamedResponse(['oops\n{"message":{"content":"a"}}\n{"message":{"content":"b"}}']));
    expect(await collect(streamOllamaChat('http://h', 'm', user))).toEqual([{ content: 'a', done: false }]);
  });

  it('fails on a status that is not 2xx', async () => {
    fetchMock.mockResolvedValue(new Response('nope', { status: 404 }));
    expect((await collectUntilError(streamOllamaChat('http://h', 'm', user))).error).toBe('Ollama API 错误: 404');
  });

  it('fails without a readable body', async () => {
    fetchMock.mockResolvedValue(new Response(null, { status: 200 }));
    expect((await collectUntilError(streamOllamaChat('http://h', 'm', user))).error).toBe('无法读取响应流');
  });
});

describe('Anthropic Messages stream', () => {
  it('joins the prompt and the system messages with a blank line, leaving out empty ones', () => {
    const messages = [
      { role: 'system' as const, content: 'rule 1' },
      { role: 'user' as const, content: 'q' },
      { role: 'system' as const, content: '' },
      { role: 'system' as const, content: 'rule 2' },
    ];
    expect(anthropicSystemText(messages, 'prompt')).toBe('prompt\n\nrule 1\n\nrule 2');
    expect(anthropicSystemText(messages)).toBe('rule 1\n\nrule 2');
    expect(anthropicSystemText(user, '')).toBe('');
  });

  it('posts with the browser-access header and reads an event line split between chunks', async () => {
    const event = 'data: ' + JSON.stringify({ type: 'content_block_delta', delta: { type: 'text_delta', text: '答案' } }) + '\n';
    fetchMock.mockResolvedValue(
      streamedResponse([
        'event: message_start\ndata: {"type":"message_start"}\n',
        event.slice(0, 30),
        event.slice(30),
        'data: {"type":"content_block_delta","delta":{}}\ndata:{"type":"content_block_delta","delta":{"text":"no blank"}}\n',
        'data: [DONE]\n',
        'data: {"type":"content_block_delta","delta":{"text":"after"}}\n',
      ]),
    );
    const messages = [{ role: 'system' as const, content: 'be kind' }, ...user];
    const chunks = await collect(streamAnthropicChat('sk-ant', 'claude-sonnet-4-5', messages));
    expect(chunks).toEqual([
      { content: '答案', done: false },
      { content: '', done: false },
      { content: '', done: true },
    ]);
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe('https://api.anthropic.com/v1/messages');
    expect(init.headers).toEqual({
      'Content-Type': 'application/json',
      'x-api-key': 'sk-ant',
      'anthropic-version': '2023-06-01',
      'anthropic-dangerous-direct-browser-access': 'true',
    });
    expect(JSON.parse(init.body)).toEqual({
      model: 'claude-sonnet-4-5',
      messages: [{ role: 'user', content: 'hi' }],
      system: 'be kind',
      stream: true,
      max_tokens: 4096,
    });
  });

  it('leaves system out of the body when it is empty, and ends when the body ends', async () => {
    fetchMock.mockResolvedValue(streamedResponse(['data: {"type":"content_block_delta","delta":{"text":"x"}}\n']));
    expect(await collect(streamAnthropicChat('k', 'm', user))).toEqual([{ content: 'x', done: false }]);
    expect(JSON.parse(fetchMock.mock.calls[0][1].body)).not.toHaveProperty('system');
  });

  it('fails on a status that is not 2xx', async () => {
    fetchMock.mockResolvedValue(new Response('{}', { status: 401 }));
    expect((await collectUntilError(streamAnthropicChat('k', 'm', user))).error).toBe('Anthropic API 错误: 401');
  });
});
