// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatChunk, ChatMessage } from '../../services/llm/types';
import { mount as mountView, type as typeInto, unmountAll } from '../../test/react';

/** A stream the test feeds piece by piece; each call of the chat function makes one. */
class FedStream {
  pieces: (ChatChunk | Error | null)[] = [];
  wake: (() => void) | null = null;
  closed = false;
  constructor(
    readonly messages: ChatMessage[],
    readonly systemPrompt: string | undefined,
    readonly model: string | undefined,
    readonly provider: string | undefined,
  ) {}
  push(item: ChatChunk | Error | null) {
    this.pieces.push(item);
    this.wake?.();
  }
  async *run(): AsyncGenerator<ChatChunk> {
    try {
      for (;;) {
        while (this.pieces.length === 0) await new Promise<void>((r) => (this.wake = r));
        const next = this.pieces.shift()!;
        if (next === null) return;
        if (next instanceof Error) throw next;
        yield next;
      }
    } finally {
      this.closed = true;
    }
  }
}

const chatMock = vi.hoisted(() => ({ streams: [] as unknown[] }));
vi.mock('../../services/llm/llmChat', () => ({
  useLlmChat: () => ({
    chat: (messages: ChatMessage[], systemPrompt?: string, model?: string, provider?: string) => {
      const s = new FedStream(messages, systemPrompt, model, provider);
      chatMock.streams.push(s);
      return s.run();
    },
  }),
}));

const streams = () => chatMock.streams as FedStream[];
const piece = (content: string): ChatChunk => ({ content, done: false });

let container: HTMLElement;

async function mount(seed: Record<string, unknown> = {}) {
  vi.resetModules();
  for (const [key, state] of Object.entries(seed)) localStorage.setItem(key, JSON.stringify({ state, version: 0 }));
  const { InspirationScreen } = await import('./InspirationScreen');
  const history = (await import('./historyStore')).useChatHistoryStore;
  // The conversation's renderer is loaded on demand; here it is ready before the first reply.
  await import('./MessageList');
  ({ container } = await mountView(createElement(InspirationScreen, { entityId: null, onOpenSupport: () => undefined })));
  return { history };
}

const q = <T extends Element = HTMLElement>(css: string) => container.querySelector(css) as T | null;
const all = (css: string) => [...container.querySelectorAll(css)] as HTMLElement[];
const settle = () => act(async () => void (await new Promise((r) => setTimeout(r, 30))));

const type = (text: string) => typeInto(q('textarea')!, text);

async function send(text: string) {
  await type(text);
  await act(async () => q('textarea')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
  await settle();
}

async function feed(stream: FedStream, ...items: (ChatChunk | Error | null)[]) {
  await act(async () => {
    for (const item of items) stream.push(item);
  });
  await settle();
}

const bubbleTexts = () => all('.chat-message').map((m) => m.textContent?.replace(/复制|重新生成|AI✦|□|↻|✓|已复制/g, '').trim());

beforeEach(() => {
  localStorage.clear();
  chatMock.streams = [];
});
afterEach(async () => {
  await unmountAll();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('home view', () => {
  it('shows the hero, and a chip fills the composer', async () => {
    await mount();
    expect(q('.inspiration-heading')?.textContent).toBe('灵感，从这里开始');
    expect(all('.inspiration-category').map((b) => b.textContent)).toEqual(['✦内容创作', '▤信息整理', '◈创意灵感']);
    expect(q<HTMLButtonElement>('.inspiration-send-button')!.disabled).toBe(true);
    await act(async () => all('.inspiration-category')[2].click());
    expect(all('.inspiration-chip').map((b) => b.textContent)).toEqual(['头脑风暴', '换个角度', '创意文案', '视觉卡片构思']);
    await act(async () => all('.inspiration-chip')[1].click());
    expect(q<HTMLTextAreaElement>('textarea')!.value).toBe('换个角度');
    expect(q<HTMLButtonElement>('.inspiration-send-button')!.disabled).toBe(false);
    // A blank input sends nothing.
    await send('   ');
    expect(streams()).toHaveLength(0);
  });

  it('keeps the CSS sky, the star and the hint without WebGL', async () => {
    await mount();
    await settle();
    expect(q('.deep-space-background')).not.toBeNull();
    expect(q('.deep-space-background canvas')).toBeNull();
    expect(q('.support-star')?.getAttribute('aria-label')).toBe('发现一颗能量星，打开随机打赏页');
    expect(q('.support-star-hint')?.textContent).toContain('留意从远处飞来的能量星，点击它会有惊喜');
  });
});

describe('sending', () => {
  it('streams a reply, saves the session and continues it in place from the history', async () => {
    const { history } = await mount();
    await send('写一个标题');
    expect(streams()).toHaveLength(1);
    expect(streams()[0].messages).toEqual([{ role: 'user', content: '写一个标题' }]);
    expect(streams()[0].systemPrompt).toBe('你是一个专业的 AI 助手。\n\n请用简洁、准确的中文回答问题。');
    expect([streams()[0].provider, streams()[0].model]).toEqual(['ollama', 'gemma3:latest']);
    expect(q<HTMLTextAreaElement>('textarea')!.disabled).toBe(true);
    // Sending again while a reply is fetched does nothing.
    await send('再来');
    expect(streams()).toHaveLength(1);
    await feed(streams()[0], { content: '', reasoning: 'hm', done: false }, piece('**标'), piece('题**'), null);
    expect(bubbleTexts()).toEqual(['写一个标题', '标题']);
    expect(q('.chat-markdown strong')?.textContent).toBe('标题');
    const [saved] = history.getState().sessions;
    expect(saved.messages).toEqual([{ role: 'user', content: '写一个标题' }, { role: 'assistant', content: '**标题**' }]);
    expect(saved.title).toBe('写一个标题');
    expect(JSON.parse(localStorage.getItem('my-app-chat-history')!).state.sessions[0].id).toBe(saved.id);

    // New chat, then reopen the session from the panel and continue it.
    await act(async () => q<HTMLButtonElement>('button[title="新对话"]')!.click());
    expect(q('.inspiration-home')).not.toBeNull();
    await act(async () => q<HTMLButtonElement>('button[title="历史"]')!.click());
    expect(all('.inspiration-history-row-title').map((r) => r.textContent)).toEqual(['写一个标题...']);
    await act(async () => all('.inspiration-history-row')[0].click());
    expect(q('.inspiration-history-panel')).toBeNull();
    await send('第二问');
    expect(streams()[1].messages.map((m) => m.content)).toEqual(['写一个标题', '**标题**', '第二问']);
    await feed(streams()[1], piece('好'), null);
    const sessions = history.getState().sessions;
    expect(sessions).toHaveLength(1);
    expect(sessions[0]).toMatchObject({ id: saved.id, createdAt: saved.createdAt, title: '第二问' });
    expect(sessions[0].messages).toHaveLength(4);
  });

  it('shows a failure as an error reply, unsaved, and redo replaces it', async () => {
    const { history } = await mount();
    await send('问题');
    await feed(streams()[0], new Error('所有模型均不可用'));
    expect(bubbleTexts()).toEqual(['问题', '错误：所有模型均不可用']);
    expect(history.getState().sessions).toHaveLength(0);
    await act(async () => q<HTMLButtonElement>('.chat-response-actions .ai-action-button')!.click());
    await settle();
    expect(streams()[1].messages).toEqual([{ role: 'user', content: '问题' }]);
    await feed(streams()[1], piece('答案'), null);
    expect(bubbleTexts()).toEqual(['问题', '答案']);
    expect(history.getState().sessions[0].messages.map((m) => m.content)).toEqual(['问题', '答案']);
  });

  it.each([
    ['in the reply', '已经收到的半句', '已经收到的半句\n\n错误：模型回复超过 300 秒的时限，已停止接收', ['已经收到的半句', '错误：模型回复超过 300 秒的时限，已停止接收']],
    // The think block the failure cut is closed, so the error shows outside it.
    ['inside an open think block', '<think>想到一半', '<think>想到一半</think>\n\n错误：模型回复超过 300 秒的时限，已停止接收', ['错误：模型回复超过 300 秒的时限，已停止接收']],
  ])('keeps what had arrived before a failure %s, the error below it, and saves it', async (_name, arrived, saved, paragraphs) => {
    const { history } = await mount();
    await send('长问题');
    await feed(streams()[0], piece(arrived), new Error('模型回复超过 300 秒的时限，已停止接收'));
    expect(all('.chat-message-assistant .chat-markdown p').map((p) => p.textContent)).toEqual(paragraphs);
    expect(history.getState().sessions[0].messages.map((m) => m.content)).toEqual(['长问题', saved]);
  });

  it('after a stop, the abandoned stream writes neither to the new reply nor to the history', async () => {
    const { history } = await mount();
    await send('第一问');
    await feed(streams()[0], piece('旧的'));
    await act(async () => q<HTMLButtonElement>('.inspiration-stop-button')!.click());
    expect(bubbleTexts()).toEqual(['第一问', '旧的']);
    // Send at once, before the first stream delivers its next piece.
    await send('第二问');
    await feed(streams()[0], piece('迟到'), null);
    expect(streams()[0].closed).toBe(true);
    await feed(streams()[1], piece('新的'));
    expect(q('.inspiration-messages')!.textContent).not.toContain('迟到');
    await feed(streams()[1], null);
    expect(bubbleTexts()).toEqual(['第一问', '旧的', '第二问', '新的']);
    const sessions = history.getState().sessions;
    expect(sessions).toHaveLength(1);
    expect(sessions[0].messages.map((m) => m.content)).toEqual(['第一问', '旧的', '第二问', '新的']);
  });

  it('adds the seeded context, with the knowledge passages from an embedding request', async () => {
    const fetchMock = vi.fn(async () => new Response(JSON.stringify({ embeddings: [[1, 0]] }), { status: 200 }));
    vi.stubGlobal('fetch', fetchMock);
    await mount({
      'quorvel-config': {
        llmConfig: { provider: 'ollama', baseUrl: 'http://127.0.0.1:11434', model: 'qwen3', embeddingModel: 'bge-m3' },
        providerConfigs: { ollama: { baseUrl: 'http://127.0.0.1:5/v1', model: 'qwen3' } },
        fallbacks: [],
        theme: 'dark',
      },
      'my-app-skills': { skills: [{ name: '标题术', content: '短一些' }] },
      'my-app-memory': { memories: [{ entityId: '__global__', entries: [{ createdAt: 0, summary: '喜欢短句' }] }] },
      'my-app-kb': {
        docs: [{ id: 'd1', title: '手册' }],
        chunks: [
          { docId: 'd1', text: '远的', vector: [0, 1] },
          { docId: 'd1', text: '近的', vector: [1, 0] },
          { docId: 'd1', text: '未嵌入', vector: [] },
        ],
      },
    });
    expect(all('select')[1].textContent).toContain('手册');
    await send('问');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect((fetchMock.mock.calls[0] as unknown as [string])[0]).toBe('http://127.0.0.1:5/api/embed');
    expect(JSON.parse((fetchMock.mock.calls[0] as unknown as [string, RequestInit])[1].body as string)).toEqual({ model: 'bge-m3', input: '问' });
    const prompt = streams()[0].systemPrompt!;
    expect(prompt).toContain('### 标题术\n\n短一些');
    expect(prompt).toContain('喜欢短句');
    expect(prompt).toContain('## 相关知识库内容\n\n[1] 近的\n\n[2] 远的');
    expect(streams()[0].provider).toBe('ollama');
    expect(streams()[0].model).toBe('qwen3');
  });

  it('sends without knowledge when the embedding fails or none is chosen', async () => {
    const fetchMock = vi.fn(async () => new Response('down', { status: 500 }));
    vi.stubGlobal('fetch', fetchMock);
    await mount({ 'my-app-kb': { docs: [{ id: 'd1', title: '手册' }], chunks: [{ docId: 'd1', text: 't', vector: [1] }] } });
    await send('问');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(streams()[0].systemPrompt).not.toContain('知识库');
    await feed(streams()[0], piece('a'), null);
    const select = all('select')[1] as HTMLSelectElement;
    await act(async () => {
      select.value = '__none__';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await send('再问');
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(streams()).toHaveLength(2);
  });
});

describe('reply actions', () => {
  async function replied() {
    await mount();
    await send('q');
    await feed(streams()[0], piece('<think>内部</think>可见'), null);
  }

  it('copies the visible text only, and says so only when a copy worked', async () => {
    await replied();
    expect(q('.chat-thinking-head')?.textContent).toBe('💭 思考过程 ▼');
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    await act(async () => q<HTMLButtonElement>('.chat-copy-button')!.click());
    expect(writeText).toHaveBeenCalledWith('可见');
    expect(q('.chat-copy-button')?.textContent).toBe('✓已复制');
  });

  it('shows no success when both copy paths fail', async () => {
    await replied();
    vi.stubGlobal('navigator', { clipboard: { writeText: async () => Promise.reject(new Error('denied')) } });
    (document as unknown as { execCommand: () => boolean }).execCommand = () => false;
    await act(async () => q<HTMLButtonElement>('.chat-copy-button')!.click());
    await settle();
    expect(q('.chat-copy-button')?.textContent).toBe('□复制');
    expect(document.querySelectorAll('textarea').length).toBe(1);
  });

  it('offers no copy of a reply stopped inside its think block, and leaves the clipboard alone', async () => {
    await mount();
    await send('q');
    await feed(streams()[0], piece('<think>先想'));
    while (q('.chat-thinking-body .blink') === null) await settle();
    await act(async () => q<HTMLButtonElement>('.inspiration-stop-button')!.click());
    await settle();
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    const execCommand = vi.fn(() => true);
    (document as unknown as { execCommand: () => boolean }).execCommand = execCommand;
    const button = q<HTMLButtonElement>('.chat-copy-button')!;
    expect([button.disabled, button.title, button.textContent]).toEqual([true, '没有可复制的内容', '□复制']);
    await act(async () => button.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    await settle();
    expect(writeText).not.toHaveBeenCalled();
    expect(execCommand).not.toHaveBeenCalled();
    expect(q('.chat-copy-button')?.textContent).toBe('□复制');
  });

  it('shows an open think box with a caret while the model thinks', async () => {
    await mount();
    await send('q');
    await feed(streams()[0], piece('<think>先想'));
    // Longer than a display frame, after which the reply so far is drawn.
    await act(async () => new Promise<void>((r) => setTimeout(r, 50)));
    expect(q('.chat-thinking-head')?.textContent).toBe('🤔 思考中... ▼');
    expect(q('.chat-thinking-body')?.textContent).toBe('先想▌');
    expect(q('.chat-thinking-body .blink')).not.toBeNull();
  });

  // A reply whose think block never closed, once nothing streams any more: a finished box,
  // closed, that opens and closes on a click and has no caret.
  async function expectFinishedThinkBox(thought: string) {
    expect(q('.chat-thinking-head')?.textContent).toBe('💭 思考过程 ▼');
    expect(q('.chat-thinking-body')).toBeNull();
    expect(q('.blink')).toBeNull();
    await act(async () => q<HTMLButtonElement>('.chat-thinking-head')!.click());
    expect(q('.chat-thinking-head')?.textContent).toBe('💭 思考过程 ▲');
    expect(q('.chat-thinking-body')?.textContent).toBe(thought);
    await act(async () => q<HTMLButtonElement>('.chat-thinking-head')!.click());
    expect(q('.chat-thinking-body')).toBeNull();
  }

  it.each([
    ['stopped by the user', 'stop'],
    ['ended by the model', 'end'],
  ] as const)('shows an unclosed think block as a finished box once the reply is %s, also reopened from the history', async (_name, how) => {
    const { history } = await mount();
    await send('q');
    await feed(streams()[0], piece('<think>先想'));
    // The reply so far is drawn at the next display frame.
    while (q('.chat-thinking-body .blink') === null) await settle();
    if (how === 'stop') await act(async () => q<HTMLButtonElement>('.inspiration-stop-button')!.click());
    else await feed(streams()[0], null);
    await settle();
    await expectFinishedThinkBox('先想');
    expect(history.getState().sessions[0].messages.at(-1)?.content).toBe('<think>先想');

    await act(async () => q<HTMLButtonElement>('button[title="新对话"]')!.click());
    await act(async () => q<HTMLButtonElement>('button[title="历史"]')!.click());
    await act(async () => all('.inspiration-history-row')[0].click());
    await settle();
    await expectFinishedThinkBox('先想');
  });
});

describe('history in a full local storage', () => {
  const old = Array.from({ length: 3 }, (_, i) => ({
    id: 'old-' + i,
    title: 't',
    createdAt: 1000 - i,
    updatedAt: 1000 - i,
    messages: [{ role: 'user', content: '旧对话' + i }],
    entityId: null,
  }));
  const notices = () => all('.inspiration-history-notice').map((n) => n.querySelector('span')!.textContent);

  it('keeps the saved conversations when one is refused for want of room, tells so once, and saves the next short one', async () => {
    const { history } = await mount({ 'my-app-chat-history': { sessions: old } });
    const stored = localStorage.getItem('my-app-chat-history');
    // Storage that refuses any value above 20 KB.
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
      if (value.length > 20_000) throw new DOMException('full', 'QuotaExceededError');
      setItem.call(this, key, value);
    });
    const huge = '长'.repeat(30_000);
    await send(huge);
    await feed(streams()[0], piece('收到'), null);
    expect(bubbleTexts().at(-1)).toBe('收到');
    expect(localStorage.getItem('my-app-chat-history')).toBe(stored);
    expect(history.getState().sessions.map((s) => s.id)).toEqual(['old-0', 'old-1', 'old-2']);
    // Alone it would fit: the storage is full.
    expect(notices()).toEqual(['本程序的存储空间已满：这段对话没有保存到历史记录。请删除不用的草稿或卡片后再试。']);

    // Going on in the same conversation is refused again, without a second notice; a closed
    // notice stays closed.
    await act(async () => q<HTMLButtonElement>('.inspiration-history-notice-close')!.click());
    await send('再说一句');
    await feed(streams()[1], piece('好的'), null);
    expect(bubbleTexts().slice(-2)).toEqual(['再说一句', '好的']);
    expect(notices()).toEqual([]);
    expect(localStorage.getItem('my-app-chat-history')).toBe(stored);

    // A short conversation after it is saved beside the earlier ones.
    await act(async () => q<HTMLButtonElement>('button[title="新对话"]')!.click());
    await send('短问题');
    await feed(streams()[2], piece('短回答'), null);
    const ids = (JSON.parse(localStorage.getItem('my-app-chat-history')!).state.sessions as { id: string }[]).map((s) => s.id);
    expect(ids.slice(1)).toEqual(['old-0', 'old-1', 'old-2']);
    expect(ids[0]).toMatch(/^session-/);
    expect(history.getState().sessions.map((s) => s.id)).toEqual(ids);
    expect(notices()).toEqual([]);
  });

  it.each([
    ['zh', 'a short conversation', 'x', '本程序的存储空间已满：这段对话没有保存到历史记录。请删除不用的草稿或卡片后再试。'],
    ['en', 'a short conversation', 'x', "The program's storage is full: this conversation was not kept in the history. Remove drafts or cards you no longer need and try again."],
    // Larger than the whole storage, even with nothing else in it.
    ['zh', 'a conversation larger than the storage', 'x'.repeat(5_300_000), '这段对话太大，无法保存到历史记录'],
    ['en', 'a conversation larger than the storage', 'x'.repeat(5_300_000), 'This conversation is too large to keep in the history'],
  ])('tells in %s why %s was not kept', async (lang, _name, prompt, notice) => {
    await mount({ 'my-app-chat-history': { sessions: old }, 'my-app-lang': { lang } });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    await send(prompt);
    await feed(streams()[0], piece('answer'), null);
    expect(notices()).toEqual([notice]);
  });

  it('takes the notice away once a later save of the conversation is kept', async () => {
    await mount({ 'my-app-chat-history': { sessions: old } });
    const refuse = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    await send('问题');
    await feed(streams()[0], piece('回答'), null);
    expect(notices()).toHaveLength(1);
    refuse.mockRestore();
    await send('再问');
    await feed(streams()[1], piece('再答'), null);
    expect(notices()).toEqual([]);
    const stored = JSON.parse(localStorage.getItem('my-app-chat-history')!).state.sessions as { messages: unknown[] }[];
    expect(stored).toHaveLength(4);
    expect(stored[0].messages).toHaveLength(4);
  });
});
