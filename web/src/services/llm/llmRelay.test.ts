import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';
import { collect, collectUntilError, relayAnswers, sse } from '../../test/streamHelpers';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const { invokeLlmStream, streamOpenAiCompatibleChat, chunksOfSseLine } = await import('./llmRelay');

beforeEach(() => fake.reset());

const contents = (chunks: { content: string }[]) => chunks.map((c) => c.content).join('');

/** The chunks of a relayed stream whose host sends these payloads as its chunk events, then done. */
const read = (payloads: string[]) => {
  fake.handlers.set('llm_stream', relayAnswers([...payloads.map((chunk) => ({ chunk })), { done: true }]));
  return collect(invokeLlmStream('http://127.0.0.1:1/v1/chat/completions', undefined, {}));
};

describe('relayed chat stream', () => {
  it('calls llm_stream with the body as JSON text and a fresh 8-character event id', async () => {
    fake.handlers.set('llm_stream', relayAnswers([{ done: true }]));
    await collect(invokeLlmStream('https://h/v1/chat/completions', undefined, { model: 'm', stream: true }));
    const { command, args } = fake.calls[0];
    expect(command).toBe('llm_stream');
    expect(args).toEqual({
      url: 'https://h/v1/chat/completions',
      apiKey: null,
      body: '{"model":"m","stream":true}',
      eventId: expect.stringMatching(/^[0-9a-z]{8}$/),
      extraHeaders: null,
    });
  });

  it('reads an SSE line split between two chunks once, whole, and CR LF like LF', async () => {
    const line = sse({ content: '你好，世界' });
    fake.handlers.set(
      'llm_stream',
      relayAnswers([{ chunk: line.slice(0, 17) }, { chunk: line.slice(17).replace(/\n/g, '\r\n') }, { chunk: sse({ content: '!' }) }, { done: true }]),
    );
    const chunks = await collect(invokeLlmStream('u', 'k', {}));
    expect(chunks).toEqual([
      { content: '你好，世界', done: false },
      { content: '!', done: false },
      { content: '', done: true },
    ]);
  });

  it('does not end on [DONE]; only the done event ends the stream, and a carried rest is dropped', async () => {
    fake.handlers.set(
      'llm_stream',
      relayAnswers([
        { chunk: sse({ content: 'a' }) + 'data: [DONE]\n\n' },
        { chunk: 'data:' + JSON.stringify({ choices: [{ delta: { content: 'b' } }] }) + '\n' },
        { chunk: sse({ content: 'unfinished' }).trimEnd() },
        { done: true },
      ]),
    );
    expect(contents(await collect(invokeLlmStream('u', 'k', {})))).toBe('ab');
  });

  it('gives reasoning chunks from reasoning_content, reasoning and the reasoning event', async () => {
    fake.handlers.set(
      'llm_stream',
      relayAnswers([
        { chunk: sse({ reasoning_content: 'think1', content: 'A' }) },
        { chunk: sse({ reasoning: 'think2' }) },
        { reasoning: 'think3' },
        { chunk: sse({ reasoning_content: '', content: '' }) },
        { done: true },
      ]),
    );
    expect(await collect(invokeLlmStream('u', 'k', {}))).toEqual([
      { content: '', reasoning: 'think1', done: false },
      { content: 'A', done: false },
      { content: '', reasoning: 'think2', done: false },
      { content: '', reasoning: 'think3', done: false },
      { content: '', done: true },
    ]);
  });

  it.each([
    ['data: not json', []],
    ['event: ping', []],
    ['data: {"choices":[]}', []],
    ['data: null', []],
    ['   data:   {"choices":[{"delta":{"content":"x"}}]}   ', [{ content: 'x', done: false }]],
  ])('line %j gives %j', (line, expected) => {
    expect(chunksOfSseLine(line)).toEqual(expected);
  });

  it('fails with the error event payload after the text before it', async () => {
    fake.handlers.set('llm_stream', relayAnswers([{ chunk: sse({ content: 'part' }) }, { error: 'HTTP 500 Internal Server Error: boom' }]));
    const { items, error } = await collectUntilError(invokeLlmStream('u', 'k', {}));
    expect(contents(items)).toBe('part');
    expect(error).toBe('HTTP 500 Internal Server Error: boom');
    expect(fake.listening('llm-')).toEqual([]);
  });

  it('fails with the rejection text of llm_stream', async () => {
    fake.handlers.set('llm_stream', relayAnswers({ reject: '请求地址格式无效' }));
    const { error } = await collectUntilError(invokeLlmStream('u', 'k', {}));
    expect(error).toBe('请求地址格式无效');
    expect(fake.listening('llm-')).toEqual([]);
  });

  it('listens on the four events while running and removes them when done', async () => {
    fake.handlers.set('llm_stream', relayAnswers([{ chunk: sse({ content: 'x' }) }, { done: true }]));
    const stream = invokeLlmStream('u', 'k', {});
    await stream.next();
    const id = String(fake.calls[0].args.eventId);
    expect(fake.listening().sort()).toEqual(['llm-chunk-' + id, 'llm-done-' + id, 'llm-error-' + id, 'llm-reasoning-' + id]);
    await collect(stream);
    expect(fake.listening()).toEqual([]);
  });

  it('removes its subscriptions when the caller abandons the stream; later events are not heard', async () => {
    fake.handlers.set('llm_stream', () => null);
    const stream = invokeLlmStream('u', 'k', {});
    const first = stream.next();
    await vi.waitFor(() => expect(fake.calls).toHaveLength(1));
    const id = String(fake.calls[0].args.eventId);
    fake.emit('llm-chunk-' + id, sse({ content: 'one' }));
    expect((await first).value).toEqual({ content: 'one', done: false });
    await stream.return(undefined);
    expect(fake.listening()).toEqual([]);
    fake.emit('llm-chunk-' + id, sse({ content: 'late' }));
    expect(await stream.next()).toEqual({ value: undefined, done: true });
  });

  it('gives each concurrent stream its own event id', async () => {
    fake.handlers.set('llm_stream', relayAnswers([{ done: true }]));
    await Promise.all([collect(invokeLlmStream('u', 'k', {})), collect(invokeLlmStream('u', 'k', {}))]);
    expect(fake.calls[0].args.eventId).not.toBe(fake.calls[1].args.eventId);
  });

  it('gives the lines of one event as one piece, reasoning apart and in order', async () => {
    const event = sse({ content: '<thi' }) + sse({ content: 'nk>想' }) + sse({ reasoning_content: '推理' }) + sse({ content: '</think>答' });
    expect(await read([event, sse({ content: '案' }) + 'data: [DONE]\n\n'])).toEqual([
      { content: '<think>想', done: false },
      { content: '', reasoning: '推理', done: false },
      { content: '</think>答', done: false },
      { content: '案', done: false },
      { content: '', done: true },
    ]);
  });

  it('joins a line cut between events', async () => {
    const whole = sse({ content: '中文' });
    expect(await read([whole.slice(0, 20), whole.slice(20)])).toEqual([
      { content: '中文', done: false },
      { content: '', done: true },
    ]);
  });
});

describe('OpenAI-compatible request', () => {
  const messages = [
    { role: 'user' as const, content: 'hi', name: 'extra' } as never,
  ];

  it('puts the system prompt first and posts to /chat/completions with the extra headers', async () => {
    fake.handlers.set('llm_stream', relayAnswers([{ done: true }]));
    await collect(streamOpenAiCompatibleChat('https://h/v1', 'sk', 'gpt-4o', messages, 'be brief', { 'X-Title': 'Quorvel' }));
    const args = fake.calls[0].args;
    expect(args.url).toBe('https://h/v1/chat/completions');
    expect(args.apiKey).toBe('sk');
    expect(args.extraHeaders).toEqual({ 'X-Title': 'Quorvel' });
    expect(JSON.parse(String(args.body))).toEqual({
      model: 'gpt-4o',
      messages: [{ role: 'system', content: 'be brief' }, { role: 'user', content: 'hi', name: 'extra' }],
      stream: true,
    });
  });

  it('reduces messages to role and content for deepseek-reasoner only', async () => {
    fake.handlers.set('llm_stream', relayAnswers([{ done: true }]));
    await collect(streamOpenAiCompatibleChat('https://h', 'sk', 'deepseek-reasoner', messages));
    expect(JSON.parse(String(fake.calls[0].args.body)).messages).toEqual([{ role: 'user', content: 'hi' }]);
  });
});
