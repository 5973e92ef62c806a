import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildAssistantSystemPrompt, formatKnowledgeAppendix, formatMemoryAppendix, formatSkillsAppendix } from './appendices';
import { groupMarkdownBlocks, growMarkdownPieces, splitMarkdownBlocks } from './markdownBlocks';
import { inspirationModelOptions, reconcileModelKey, splitModelKey } from './modelOptions';
import { cosineSimilarity, embedText, embeddingUrl, topKChunks, vectorOfReply } from './retrieval';
import { buildSession, historyRowText, newSessionId, redoTarget, sessionTitle, upsertInto, HISTORY_LIMIT, type ChatSession } from './sessions';
import { makeStarFlight } from './starFlight';
import { splitThinkBlock } from './thinkBlock';
import type { LlmConfig } from '../../services/llm/types';

describe('splitThinkBlock', () => {
  it.each([
    ['plain reply', 'answer', { thinkContent: '', visibleContent: 'answer', isThinking: false }],
    ['still thinking', '<think>weighing it', { thinkContent: 'weighing it', visibleContent: '', isThinking: true }],
    ['text before an open block', 'pre<think>x', { thinkContent: 'x', visibleContent: 'pre', isThinking: true }],
    ['closed block between text', 'A<think>why\n</think>B', { thinkContent: 'why\n', visibleContent: 'AB', isThinking: false }],
    ['only the first block is taken', '<think>1</think>x<think>2</think>', { thinkContent: '1', visibleContent: 'x<think>2</think>', isThinking: false }],
    ['a closing tag before the opening one', '</think>a<think>b', { thinkContent: 'b', visibleContent: '</think>a', isThinking: true }],
  ])('%s', (_name, text, expected) => {
    expect(splitThinkBlock(text)).toEqual(expected);
  });
});

describe('appendices and the system prompt', () => {
  it('are empty for empty stores, leaving the bare prompt', () => {
    expect(formatSkillsAppendix([]) + formatMemoryAppendix([]) + formatKnowledgeAppendix([])).toBe('');
    expect(buildAssistantSystemPrompt('', '', '', 'zh')).toBe('你是一个专业的 AI 助手。\n\n请用简洁、准确的中文回答问题。');
    expect(buildAssistantSystemPrompt('', '', '', 'en')).toBe('You are a professional AI assistant.\n\nAnswer in concise, accurate English.');
    // Any other language value gets the Chinese prompt.
    expect(buildAssistantSystemPrompt('', '', '', 'fr')).toMatch(/^你是/);
  });

  it('format skills, knowledge and memory', () => {
    expect(formatSkillsAppendix([{ name: 'A', content: 'a' }, { name: 'B', content: 'b' }])).toBe(
      '\n\n---\n## 参考技能库\n\n### A\n\na\n\n---\n\n### B\n\nb',
    );
    expect(formatKnowledgeAppendix([{ docId: 'd', text: 'one', vector: [1] }, { docId: 'd', text: 'two', vector: [1] }])).toBe(
      '\n\n---\n## 相关知识库内容\n\n[1] one\n\n[2] two',
    );
    const entries = Array.from({ length: 12 }, (_, i) => ({ createdAt: Date.UTC(2025, 0, 1 + i, 12), summary: 's' + i }));
    const memory = formatMemoryAppendix(entries, 'en-US');
    expect(memory.startsWith('\n\n---\n## 历史记忆\n\n- [1/1/2025] s0\n- [1/2/2025] s1')).toBe(true);
    expect(memory.split('\n').filter((l) => l.startsWith('- '))).toHaveLength(10);
    expect(memory).not.toContain('s10');
  });
});

describe('similarity and top k', () => {
  it.each([
    [[1, 0], [1, 0], 1],
    [[1, 0], [0, 1], 0],
    [[1, 2], [1, 2, 3], 0],
    [[], [], 0],
    [[0, 0], [1, 1], 0],
    [[1, 1], [-1, -1], -1],
  ])('cosine of %j and %j is %d', (a, b, expected) => {
    expect(cosineSimilarity(a, b)).toBeCloseTo(expected, 10);
  });

  it('returns at most k chunks, best first, ties in store order, unembedded chunks left out', () => {
    const chunks = [
      { docId: 'a', text: 'far', vector: [0, 1] },
      { docId: 'a', text: 'tie-1', vector: [1, 1] },
      { docId: 'b', text: 'near', vector: [1, 0] },
      { docId: 'b', text: 'tie-2', vector: [2, 2] },
      { docId: 'b', text: 'none', vector: [] },
    ];
    expect(topKChunks([1, 0], chunks).map((c) => c.text)).toEqual(['near', 'tie-1', 'tie-2', 'far']);
    expect(topKChunks([1, 0], chunks, 2).map((c) => c.text)).toEqual(['near', 'tie-1']);
    expect(topKChunks([], chunks)).toEqual([]);
    expect(topKChunks([1, 0], [])).toEqual([]);
  });
});

describe('embedText', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['http://127.0.0.1:11434', 'http://127.0.0.1:11434/api/embed'],
    ['http://127.0.0.1:11434/v1', 'http://127.0.0.1:11434/api/embed'],
    ['http://127.0.0.1:11434/v1/', 'http://127.0.0.1:11434/api/embed'],
    ['http://host/v1x', 'http://host/v1x/api/embed'],
  ])('posts %s to %s', (base, url) => {
    expect(embeddingUrl(base)).toBe(url);
  });

  it('sends the model and the text and reads the first embedding', async () => {
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ embeddings: [[0.5, 0.25]] }), { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    expect(await embedText('问题', { baseUrl: 'http://127.0.0.1:1/v1', model: 'm' })).toEqual([0.5, 0.25]);
    const [url, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:1/api/embed');
    expect(init.method).toBe('POST');
    expect((init.headers as Record<string, string>)['Content-Type']).toBe('application/json');
    expect(JSON.parse(init.body as string)).toEqual({ model: 'm', input: '问题' });
  });

  it('quotes only the first 200 characters of a failed reply', async () => {
    vi.stubGlobal('fetch', async () => new Response('x'.repeat(1000), { status: 404 }));
    await expect(embedText('q', { baseUrl: 'http://h', model: 'm' })).rejects.toThrow('Embedding 失败 HTTP 404: ' + 'x'.repeat(200));
    await expect(embedText('q', { baseUrl: 'http://h', model: 'm' })).rejects.not.toThrow('x'.repeat(201));
  });

  it.each([
    [{ embeddings: [[1, 2]] }, [1, 2]],
    [{ embeddings: [[[3, 4]]] }, [3, 4]],
    [{ embeddings: [] }, []],
    [{}, []],
    [null, []],
  ])('reads %j as %j', (reply, vector) => {
    expect(vectorOfReply(reply)).toEqual(vector);
  });
});

describe('model options', () => {
  const llm = (model: string): LlmConfig => ({ provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model });

  it('lists each provider model once, the current model first', () => {
    const options = inspirationModelOptions(llm(' qwen3 '), {
      openai: { model: 'gpt-a', pinnedModels: ['gpt-b', ' '], models: ['gpt-a', 'gpt-c'] },
      ollama: { model: 'qwen3', models: ['llama'] },
    });
    expect(options.map((o) => o.key)).toEqual(['ollama::qwen3', 'openai::gpt-a', 'openai::gpt-b', 'openai::gpt-c', 'ollama::llama']);
  });

  it('is empty with no model anywhere, and the choice follows the options', () => {
    const options = inspirationModelOptions(llm(''), {});
    expect(options).toEqual([]);
    expect(reconcileModelKey('ollama::', options)).toBe('');
    const some = inspirationModelOptions(llm('a'), { openai: { model: 'b' } });
    expect(reconcileModelKey('openai::b', some)).toBe('openai::b');
    expect(reconcileModelKey('gone::x', some)).toBe('ollama::a');
  });

  it('splits a key at its first "::", an empty key meaning the current model', () => {
    expect(splitModelKey('openrouter::vendor/model::x', llm('m'))).toEqual({ provider: 'openrouter', model: 'vendor/model::x' });
    expect(splitModelKey('', llm('m'))).toEqual({ provider: 'ollama', model: 'm' });
  });
});

describe('sessions', () => {
  const session = (id: string, createdAt = 0): ChatSession => ({
    id,
    title: id,
    createdAt,
    updatedAt: createdAt,
    messages: [{ role: 'user', content: id }],
    entityId: null,
  });

  it('makes ids from the time and four base-36 characters', () => {
    expect(newSessionId(1700000000000)).toMatch(/^session-1700000000000-[0-9a-z]{4}$/);
    expect(newSessionId(5, () => 0.999999)).toBe('session-5-zzzz');
  });

  it('titles by the latest prompt and rows by the first message', () => {
    expect(sessionTitle('')).toBe('New chat');
    expect(sessionTitle('字'.repeat(50))).toBe('字'.repeat(40));
    const s = buildSession({ id: 's', createdAt: 1 }, [{ role: 'user', content: '第一个问题' }, { role: 'assistant', content: 'a' }], '第二个', null, 9);
    expect(s).toMatchObject({ id: 's', title: '第二个', createdAt: 1, updatedAt: 9, entityId: null });
    expect(historyRowText(s)).toBe('第一个问题...');
    expect(historyRowText({ ...s, messages: [] })).toBe('...');
  });

  it('replaces a known session in place and puts a new one first, keeping 100', () => {
    let list: ChatSession[] = [];
    for (let i = 0; i < HISTORY_LIMIT; i++) list = upsertInto(list, session('s' + i, i));
    expect(list[0].id).toBe('s99');
    list = upsertInto(list, { ...session('s50', 50), title: 'again' });
    expect(list.findIndex((s) => s.id === 's50')).toBe(49);
    expect(list[49].title).toBe('again');
    list = upsertInto(list, session('s100', 100));
    expect(list).toHaveLength(HISTORY_LIMIT);
    expect(list[0].id).toBe('s100');
    expect(list.some((s) => s.id === 's0')).toBe(false);
  });

  it('redoes only an assistant reply that follows a user prompt', () => {
    expect(redoTarget([{ role: 'user', content: ' q ' }, { role: 'assistant', content: '错误：x' }])).toEqual({ prompt: 'q', history: [] });
    expect(redoTarget([{ role: 'assistant', content: 'a' }])).toBeNull();
    expect(redoTarget([{ role: 'assistant', content: 'a' }, { role: 'user', content: 'q' }])).toBeNull();
    expect(redoTarget([{ role: 'assistant', content: 'a' }, { role: 'assistant', content: 'b' }])).toBeNull();
  });
});

describe('star flights', () => {
  it('keeps its values inside their ranges, the first one starting sooner', () => {
    for (const u of [0, 0.5, 0.999]) {
      const f = makeStarFlight(3, false, () => u);
      expect(Math.hypot(f.travelX, f.travelY)).toBeGreaterThanOrEqual(72);
      expect(Math.hypot(f.travelX, f.travelY)).toBeLessThan(94);
      expect(f.duration).toBeGreaterThanOrEqual(9);
      expect(f.duration).toBeLessThan(14);
      expect(f.delay).toBeGreaterThanOrEqual(1.5);
      expect(f.delay).toBeLessThan(5);
      expect(f.scale).toBeGreaterThanOrEqual(1.5);
      expect(f.scale).toBeLessThan(2.05);
    }
    expect(makeStarFlight(0, true).delay).toBe(0.8);
  });
});

describe('markdown blocks of a streaming reply', () => {
  it.each([
    ['paragraphs', 'a\n\nb\n\nc', ['a\n', 'b\n', 'c']],
    ['a fence holding blank lines stays whole', 'x\n\n```js\na\n\nb\n```\n\ny', ['x\n', '```js\na\n\nb\n```\n', 'y']],
    ['an unclosed fence stays whole', 'x\n\n```\na\n\nb', ['x\n', '```\na\n\nb']],
    ['a loose list stays whole', '- a\n\n- b\n\n  more\n\nend', ['- a\n\n- b\n\n  more\n', 'end']],
    ['a table is one block', '| a | b |\n|---|---|\n| 1 | 2 |\n\nafter', ['| a | b |\n|---|---|\n| 1 | 2 |\n', 'after']],
    ['a fence line with an info string closes nothing', '```\na\n```js\n\nb\n```\n\nc', ['```\na\n```js\n\nb\n```\n', 'c']],
    ['a raw HTML block runs on to its end tag', '<pre>\n\n# x\n</pre>\n\ny', ['<pre>\n\n# x\n</pre>\n', 'y']],
    ['a comment closed on its first line ends there', '<!-- a -->\n\nb', ['<!-- a -->\n', 'b']],
  ])('%s', (_name, text, blocks) => {
    expect(splitMarkdownBlocks(text)).toEqual(blocks);
    expect(splitMarkdownBlocks(text).join('\n')).toBe(text);
  });
});

describe('markdown pieces of a reply', () => {
  const long = Array.from({ length: 40 }, (_, i) => '段落 ' + i + ' ' + 'x'.repeat(200)).join('\n\n');

  it('puts blocks together into pieces that add up to the whole text', () => {
    const groups = groupMarkdownBlocks(long, 1000);
    expect(groups.length).toBeGreaterThan(5);
    expect(groups.join('\n')).toBe(long);
    expect(groups.slice(0, -1).every((g) => g.length >= 999)).toBe(true);
  });

  it('keeps the earlier pieces as the text grows', () => {
    const before = groupMarkdownBlocks(long, 1000);
    const after = groupMarkdownBlocks(long + ' more\n\n## next', 1000);
    expect(after.slice(0, before.length - 1)).toEqual(before.slice(0, -1));
  });

  it('finds the same pieces from those of the text so far, whatever size its growth comes in', () => {
    const text =
      long.slice(0, 3000) +
      '\n\n- a\n\n- b\n\n1\n\n1. one\n\n```\nx\n\n```js\ny\n```\n\n<!-- c\n\n-->\n\n> q\n\nend ' +
      long.slice(3000);
    for (const step of [1, 7, 64, 701]) {
      for (const caret of ['', '▌']) {
        let pieces: string[] = [];
        for (let end = 0; end <= text.length; end += step) {
          const now = text.slice(0, end) + caret;
          pieces = growMarkdownPieces(now, 300, pieces);
          expect(pieces, `${step} ${end} ${caret}`).toEqual(groupMarkdownBlocks(now, 300));
        }
      }
    }
  });

  it('starts over for a text that does not carry on the earlier one', () => {
    const before = groupMarkdownBlocks(long, 1000);
    const other = '新的' + long;
    expect(growMarkdownPieces(other, 1000, before)).toEqual(groupMarkdownBlocks(other, 1000));
    expect(growMarkdownPieces(long + '\n\n[x]: https://example.com', 1000, before)).toEqual([long + '\n\n[x]: https://example.com']);
  });

  it.each([
    ['a short text', 'a\n\nb'],
    ['a footnote', long + '\n\n[^1]: note'],
    ['a link definition', '[x]: https://example.com\n\n' + long],
  ])('leaves %s whole', (_name, text) => {
    expect(groupMarkdownBlocks(text, 1000)).toEqual([text]);
  });
});
