// @vitest-environment jsdom
import { act, createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { until } from '../../test/until';
import { mount } from '../../test/react';
import { ChatBubble, PAGE_PARSE_CHARS, PIECE_CHARS, drawTree } from './ChatBubble';
import { LongText } from './LongText';
import { groupMarkdownBlocks } from './markdownBlocks';
import { longReply, mountPieces, oneShot } from '../../test/piecesProbe';
import {
  HELD_PAGE_MS,
  IDLE_RELEASE_MS,
  MOST_WORKERS,
  PARSE_LIMITS,
  ParseOverBudget,
  createMarkdownParsers,
  measurePace,
  markdownParsers,
  replaceMarkdownParsers,
  type ParseLimits,
  type TreeWorker,
} from './markdownParsers';
import { answerTreeRequest, parseMarkdownTree, type TreeRequest, type WorkerMessage } from './markdownTree';
import { LONG_MESSAGE_CHARS, PIECED_MESSAGE_CHARS } from './textPieces';
import { splitThinkBlock } from './thinkBlock';

// A tree as the page receives it from a worker: copied across by the structured clone.
const throughWorker = (text: string) => structuredClone(parseMarkdownTree(text));
const fromTree = (text: string) => renderToStaticMarkup(drawTree(throughWorker(text)));

describe('a tree parsed apart draws as the renderer draws the text', () => {
  it.each([
    ['headings and inline marks', '# 一\n\n## 二\n\n### 三\n\n**粗** *斜* ~~删~~ `码` 行尾两空格  \n换行\n\nSetext\n===='],
    ['nested, loose, ordered and task lists', '- a\n  - b\n    - c\n\n- loose\n\n  more\n\n3. three\n4. four\n\n- [ ] todo\n- [x] done'],
    ['a table with alignments and marks in cells', '| 左 | 中 | 右 |\n|:---|:---:|---:|\n| **甲** | `乙` | [丙](https://example.com) |\n| a \\| b | | c |'],
    ['fenced, tilde and indented code', '```js\nconst a = 1 < 2;\n```\n\n~~~\n<b>raw</b>\n~~~\n\n    indented\n    code\n\n```\nunclosed'],
    ['nested quotes', '> 一\n>\n> > 二\n> >\n> > > 三\n>\n> 回到一\n\n> 另一个'],
    ['reference links, footnotes and autolinks', '见[文档][doc]和[^1]，www.example.com，<https://a.b/c>，x@y.org。\n\n[doc]: https://example.com/doc "标题"\n\n[^1]: 注释，含**粗体**\n\n[^2]: 未用'],
    ['raw HTML, which is shown as text', '<div class="x">块</div>\n\n段落里有<span>行内</span>和<!-- 注释 -->。\n\n<script>alert(1)</script>'],
    ['links and images whose addresses are not safe', '[坏](javascript:alert(1)) [好](https://ok.example) ![图](data:image/png;base64,AAAA) ![图2](https://ok.example/p.png "t")'],
    ['entities, escapes and a rule', '&copy; &amp; &#x4e2d; \\*不是斜体\\*\n\n---\n\n***'],
    ['a long mixed reply', longReply(8)],
    ['nothing', ''],
  ])('%s', (_name, text) => {
    expect(fromTree(text)).toBe(oneShot(text));
  });

  it('for the reply of a reply with a think block', () => {
    const text = '<think>先想一想：\n\n- 甲\n- 乙</think>## 结论\n\n| 项 | 值 |\n|---|---|\n| a | 1 |\n\n```ts\nlet x = 1;\n```';
    const { visibleContent, thinkContent } = splitThinkBlock(text);
    expect(thinkContent).toContain('先想一想');
    expect(fromTree(visibleContent)).toBe(oneShot(visibleContent));
  });

  it('answers a request with its tree, and a failure as an error message', async () => {
    const answer = answerTreeRequest({ id: 7, text: '# 题' });
    expect(answer).toEqual({ id: 7, tree: parseMarkdownTree('# 题') });
    // A request that is not text (a broken message) gets an error, not a thrown exception.
    const bad = answerTreeRequest({ id: 8, text: 42 as unknown as string });
    expect(bad).toEqual({ id: 8, error: expect.stringMatching(/./) });
  });

  it('has the worker answer every message it gets', async () => {
    const posted: WorkerMessage[] = [];
    const scope: { onmessage: ((event: MessageEvent<TreeRequest>) => void) | null; postMessage: (a: WorkerMessage) => void } = {
      onmessage: null,
      postMessage: (a) => posted.push(a),
    };
    vi.stubGlobal('self', scope);
    try {
      await import('./markdownWorker');
      scope.onmessage!({ data: { id: 3, text: '- 一\n- 二' } } as MessageEvent<TreeRequest>);
      // Word that it has loaded, then the answer.
      expect(posted).toEqual([{ ready: true }, { id: 3, tree: parseMarkdownTree('- 一\n- 二') }]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

/** A stand-in worker that keeps each request until the test answers it. */
class HeldWorker implements TreeWorker {
  onmessage: ((event: MessageEvent<WorkerMessage>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;
  held: TreeRequest[] = [];
  terminated = false;
  // When set, the answers to texts it matches are errors.
  failing: RegExp | null = null;

  postMessage(request: TreeRequest): void {
    if (this.terminated) throw new Error('posted to a terminated worker');
    this.held.push(structuredClone(request));
  }

  terminate(): void {
    this.terminated = true;
  }

  answer(request: TreeRequest): void {
    this.held = this.held.filter((r) => r !== request);
    const data = this.failing?.test(request.text) ? { id: request.id, error: 'parse failed' } : answerTreeRequest(request);
    this.onmessage?.({ data: structuredClone(data) } as MessageEvent<WorkerMessage>);
  }

  /** Says its script has loaded, as a real worker does first. */
  ready(): void {
    this.onmessage?.({ data: { ready: true } } as MessageEvent<WorkerMessage>);
  }

  fail(): void {
    this.onerror?.({ preventDefault: () => undefined } as ErrorEvent);
  }
}

// Stand-in workers answer when the test says: here no parse is ever slow or past its budget.
const NO_LIMITS = { slowMs: Infinity, budgetMs: () => Infinity };

function heldParsers(count = 3, limits: ParseLimits = NO_LIMITS) {
  const workers: HeldWorker[] = [];
  const parsers = createMarkdownParsers(
    () => {
      const worker = new HeldWorker();
      workers.push(worker);
      return worker;
    },
    count,
    limits,
  )!;
  replaceMarkdownParsers(parsers);
  const held = () => workers.flatMap((w) => w.held.map((request) => ({ worker: w, request })));
  return {
    parsers,
    workers,
    held,
    // Answers what is held, last asked first, so the trees come back out of order.
    answerAll: () =>
      act(async () => {
        for (const { worker, request } of held().reverse()) worker.answer(request);
      }),
  };
}

afterEach(() => {
  replaceMarkdownParsers(null);
  vi.restoreAllMocks();
});

describe('a reply parsed by workers', () => {
  it('asks for every closed piece at once, spread over the workers, and draws the same page as the whole', async () => {
    const { workers, held, answerAll } = heldParsers(3);
    const text = longReply(12);
    const pieces = groupMarkdownBlocks(text, PIECE_CHARS);
    expect(pieces.length).toBeGreaterThan(6);
    const view = await mountPieces(text);
    // Nothing is parsed on this thread: the page waits for the trees.
    expect(view.probe().innerHTML).toBe('');
    expect(view.probe().dataset.complete).toBe('false');
    expect(held().map(({ request }) => request.text)).toEqual(expect.arrayContaining(pieces));
    expect(held()).toHaveLength(pieces.length);
    for (const worker of workers) expect(worker.held.length).toBeGreaterThanOrEqual(Math.floor(pieces.length / 3));
    await answerAll();
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(text));
    expect(held()).toHaveLength(0);
    await view.unmount();
  });

  it('shows the pieces in order: one whose tree is not back holds back the ones after it', async () => {
    const { held } = heldParsers(2);
    const text = longReply(6);
    const pieces = groupMarkdownBlocks(text, PIECE_CHARS);
    const view = await mountPieces(text);
    const second = held().find(({ request }) => request.text === pieces[1])!;
    await act(async () => second.worker.answer(second.request));
    expect(view.probe().innerHTML).toBe('');
    const first = held().find(({ request }) => request.text === pieces[0])!;
    await act(async () => first.worker.answer(first.request));
    expect(view.probe().innerHTML).toBe(oneShot(pieces[0]) + '\n' + oneShot(pieces[1]));
    await view.unmount();
  });

  it('keeps one request at a time for a growing piece, shows its last tree, and ends as a one-shot drawing', async () => {
    const { held, answerAll } = heldParsers(2);
    const text = longReply(10);
    const view = await mountPieces('', true);
    await answerAll();
    let firstNode: Element | null = null;
    for (let end = 40; end < text.length; end += 61) {
      await view.render(text.slice(0, end) + '▌');
      // However often the end grows, each position has at most one request out.
      const texts = held().map(({ request }) => request.text);
      const last = texts.filter((t) => text.startsWith(t.replace(/▌$/, '')) && !groupMarkdownBlocks(text, PIECE_CHARS).includes(t));
      expect(last.length).toBeLessThanOrEqual(2);
      if (end % 3 === 1) await answerAll();
      if (end > 2000 && firstNode === null) firstNode = view.probe().firstElementChild;
    }
    // The page so far is the start of the whole reply.
    expect(oneShot(text).startsWith(view.probe().innerHTML.slice(0, 200))).toBe(true);
    await view.render(text);
    while (held().length > 0) await answerAll();
    await view.finish();
    expect(firstNode).not.toBeNull();
    expect(view.probe().firstElementChild).toBe(firstNode);
    expect(view.probe().innerHTML).toBe(oneShot(text));
    await view.unmount();
  });

  it('asks for a streaming reply\'s last piece once no piece before it is out, and for the whole reply\'s at once', async () => {
    const { held, answerAll } = heldParsers(2);
    const text = longReply(10);
    const asked = () => held().map(({ request }) => request.text).sort();
    const view = await mountPieces(text + '▌', true);
    const streamed = groupMarkdownBlocks(text + '▌', PIECE_CHARS);
    expect(asked()).toEqual(streamed.slice(0, -1).sort());
    await answerAll();
    expect(asked()).toEqual(streamed.slice(-1));
    // The stream ends before that answer is in: the whole reply's last piece is asked for at once.
    await view.render(text, false);
    expect(asked()).toEqual([streamed.at(-1)!, groupMarkdownBlocks(text, PIECE_CHARS).at(-1)!].sort());
    await answerAll();
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(text));
    await view.unmount();
  });

  it('finishes two streaming replies that share one worker, answered one request at a time', async () => {
    const { held, workers } = heldParsers(1);
    const texts = [longReply(5), longReply(7)];
    const views = [await mountPieces(texts[0] + '▌', true), await mountPieces(texts[1] + '▌', true)];
    while (held().length > 0) await act(async () => workers[0].answer(workers[0].held[0]));
    for (const [i, view] of views.entries()) {
      await view.finish();
      expect(view.probe().innerHTML).toBe(oneShot(texts[i] + '▌'));
      await view.unmount();
    }
  });

  it('drops the tree of a text that was replaced before it came back', async () => {
    const { held, answerAll } = heldParsers(2);
    const before = '# 旧的回答\n\n' + '旧段落。'.repeat(100);
    const view = await mountPieces(before);
    const old = held();
    expect(old).toHaveLength(1);
    const after = '# 新的回答\n\n' + '新段落。'.repeat(100);
    await view.render(after);
    await act(async () => old[0].worker.answer(old[0].request));
    expect(view.probe().innerHTML).toBe('');
    await answerAll();
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(after));
    await view.unmount();
  });

  it('draws a piece the worker failed on here, and the rest from the trees', async () => {
    const { workers, answerAll } = heldParsers(1);
    workers[0].failing = /第 2 节/;
    const text = longReply(6);
    const view = await mountPieces(text);
    await answerAll();
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(text));
    await view.unmount();
  });

  it('draws a short text at once on this thread, without asking the workers', async () => {
    const { held } = heldParsers(2);
    const text = '错误：**HTTP 500**';
    const view = await mountPieces(text);
    expect(view.probe().dataset.complete).toBe('true');
    expect(view.probe().innerHTML).toBe(oneShot(text));
    expect(held()).toHaveLength(0);
    await view.unmount();
  });

  it('draws on this thread once a worker has failed, also what was waiting', async () => {
    const { workers, parsers, held } = heldParsers(3);
    const text = longReply(8);
    const view = await mountPieces(text);
    expect(held().length).toBeGreaterThan(0);
    await act(async () => workers[1].fail());
    expect(parsers.broken).toBe(true);
    expect(markdownParsers()).toBeNull();
    expect(workers.every((w) => w.terminated)).toBe(true);
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(text));
    await expect(parsers.parse('# 题')).rejects.toThrow();
    await view.unmount();
  });

  it('shows the actions only once the whole reply is drawn', async () => {
    const { answerAll } = heldParsers(3);
    const text = longReply(6);
    const message = { role: 'assistant' as const, content: '<think>想</think>' + text };
    const view = await mount(createElement(ChatBubble, { message, showActions: true }));
    const { container } = view;
    expect(container.querySelector('.chat-thinking-box')).not.toBeNull();
    expect(container.querySelector('.chat-response-actions')).toBeNull();
    await answerAll();
    await until(() => container.querySelector('.chat-response-actions') !== null);
    expect(container.querySelector('.chat-markdown')!.innerHTML).toBe(oneShot(text));
    await view.unmount();
  });
});

describe('the page\'s workers', () => {
  it('are ended after an idle spell, not while a request is out, and made again on the next use', async () => {
    const made: HeldWorker[] = [];
    vi.stubGlobal(
      'Worker',
      class extends HeldWorker {
        constructor() {
          super();
          made.push(this);
        }
      },
    );
    vi.useFakeTimers();
    try {
      replaceMarkdownParsers(undefined);
      const first = markdownParsers()!;
      const count = made.length;
      expect(count).toBeGreaterThan(0);
      vi.advanceTimersByTime(IDLE_RELEASE_MS - 1000);
      // A use starts the spell again.
      expect(markdownParsers()).toBe(first);
      vi.advanceTimersByTime(IDLE_RELEASE_MS - 1000);
      expect(made.some((w) => w.terminated)).toBe(false);

      // A request still out keeps them: past the end of the spell, within the parse's budget.
      const tree = first.parse('# 一');
      vi.advanceTimersByTime(1500);
      expect(made.some((w) => w.terminated)).toBe(false);
      const holder = made.find((w) => w.held.length > 0)!;
      holder.answer(holder.held[0]);
      expect(await tree).toEqual(parseMarkdownTree('# 一'));

      vi.advanceTimersByTime(IDLE_RELEASE_MS + 1);
      expect(made.every((w) => w.terminated)).toBe(true);
      const second = markdownParsers();
      expect(second).not.toBe(first);
      expect(made.length).toBe(2 * count);
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });
});

describe('the workers', () => {
  it('are none when one cannot be made, and the ones made are ended', () => {
    const made: HeldWorker[] = [];
    const parsers = createMarkdownParsers(() => {
      if (made.length === 2) throw new Error('refused by the content policy');
      const worker = new HeldWorker();
      made.push(worker);
      return worker;
    }, 3);
    expect(parsers).toBeNull();
    expect(made.map((w) => w.terminated)).toEqual([true, true]);
  });

  it('answer each request with its own tree, in any order, and an error only to its own request', async () => {
    const { parsers, workers } = heldParsers(2);
    workers.forEach((w) => (w.failing = /坏/));
    const asked = ['# 一', '- 二', '坏', '> 四'].map((text) => ({ text, tree: parsers.parse(text).then((t) => t, (e: Error) => e) }));
    expect(workers.map((w) => w.held.length)).toEqual([2, 2]);
    for (const worker of [...workers].reverse()) for (const request of [...worker.held].reverse()) worker.answer(request);
    for (const { text, tree } of asked) {
      const got = await tree;
      if (text === '坏') expect(got).toBeInstanceOf(Error);
      else expect(got).toEqual(parseMarkdownTree(text));
    }
  });

  it('warm up every worker with every sample, a round at a time, answered without trees', async () => {
    const { parsers, workers } = heldParsers(2);
    let done = false;
    const warming = parsers.warmUp(['# 一', '- 二'], 3).then(() => (done = true));
    const answers: WorkerMessage[] = [];
    for (const worker of workers) {
      const original = worker.onmessage!;
      worker.onmessage = (event) => (answers.push(event.data), original(event));
    }
    let reply: Promise<unknown> | undefined;
    for (let round = 0; round < 3; round++) {
      await until(() => workers.every((w) => w.held.length === 2));
      for (const worker of workers) expect(worker.held.map((r) => [r.text, r.warm])).toEqual([['# 一', true], ['- 二', true]]);
      if (round === 1) {
        // A reply's piece asked meanwhile waits behind this round only.
        reply = parsers.parse('# 回答');
        expect(workers[0].held.map((r) => r.text)).toEqual(['# 一', '- 二', '# 回答']);
        workers[0].answer(workers[0].held[2]);
      }
      for (const worker of workers) for (const request of [...worker.held]) worker.answer(request);
      expect(done).toBe(false);
    }
    await warming;
    expect(await reply).toEqual(parseMarkdownTree('# 回答'));
    expect(answers).toHaveLength(13);
    expect(answers.filter((a) => 'warmed' in a && !('tree' in a))).toHaveLength(12);
    expect(done).toBe(true);
  });
});

describe('a parse that takes too long', () => {
  const stalled = '['.repeat(5000) + ']'.repeat(5000);
  const { slowMs, budgetMs, coldMs = 0 } = PARSE_LIMITS;
  // The limits on a machine as fast as a quiet one (the machine's pace is a case of its own), and
  // of workers that have answered before (a worker's first request is a case of its own).
  const QUIET: ParseLimits = { ...PARSE_LIMITS, pace: undefined };
  const WARM: ParseLimits = { ...QUIET, coldMs: 0 };
  const texts = (worker: HeldWorker) => worker.held.map((request) => request.text);
  afterEach(() => vi.useRealTimers());

  it('has its worker ended at its budget, the requests behind it moved to a spare at the slow mark, and new ones kept off it', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, WARM);
    const over = parsers.parse(stalled).then(
      () => 'parsed',
      (error: Error) => error,
    );
    const behind = parsers.parse('# 后面');
    expect(texts(workers[0])).toEqual([stalled, '# 后面']);
    vi.advanceTimersByTime(slowMs - 1);
    expect(workers).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(workers).toHaveLength(2);
    expect(texts(workers[1])).toEqual(['# 后面']);
    workers[1].answer(workers[1].held[0]);
    expect(await behind).toEqual(parseMarkdownTree('# 后面'));
    const next = parsers.parse('- 新');
    expect(texts(workers[1])).toEqual(['- 新']);
    expect(parsers.idle).toBe(false);

    vi.advanceTimersByTime(budgetMs(stalled) - slowMs - 1);
    expect(workers[0].terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(workers[0].terminated).toBe(true);
    expect(await over).toBeInstanceOf(ParseOverBudget);
    // The one ended fails that text alone: the others work on.
    expect(parsers.broken).toBe(false);
    workers[1].answer(workers[1].held[0]);
    expect(await next).toEqual(parseMarkdownTree('- 新'));
    expect(parsers.idle).toBe(true);
  });

  it('sends what waits behind slow workers, all of them, to a new one when one is ended', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, WARM);
    const stalls = [];
    for (let i = 0; i < MOST_WORKERS; i++) {
      stalls.push(parsers.parse(stalled + i).catch((error: Error) => error));
      vi.advanceTimersByTime(slowMs);
    }
    expect(workers.map(texts)).toEqual([...Array(MOST_WORKERS).keys()].map((i) => [stalled + i]));
    // No room for a spare: the request waits behind the first.
    const waiting = parsers.parse('> 等');
    expect(workers).toHaveLength(MOST_WORKERS);
    expect(texts(workers[0])).toEqual([stalled + 0, '> 等']);
    vi.advanceTimersByTime(budgetMs(stalled + 0) - MOST_WORKERS * slowMs);
    expect(workers.map((w) => w.terminated)).toEqual([true, false, false, false]);
    expect(texts(workers[MOST_WORKERS])).toEqual(['> 等']);
    workers[MOST_WORKERS].answer(workers[MOST_WORKERS].held[0]);
    expect(await waiting).toEqual(parseMarkdownTree('> 等'));
    vi.advanceTimersByTime(budgetMs(stalled));
    for (const stall of stalls) expect(await stall).toBeInstanceOf(ParseOverBudget);
    expect(workers.map((w) => w.terminated)).toEqual([true, true, true, false]);
  });

  it.each([
    ['answered once the page is free', true],
    ['still parsing', false],
  ])('is not ended by a budget timer that a held page made late, but looked at again: %s', async (_, answers) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, WARM);
    const slow = '慢'.repeat(50);
    const result = parsers.parse(slow).catch((error: Error) => error);
    vi.advanceTimersByTime(budgetMs(slow) - 1);
    // The page's thread is held: its clock runs on past the budget before the timer's task runs.
    const fake = performance.now.bind(performance);
    const held = HELD_PAGE_MS + 500;
    vi.spyOn(performance, 'now').mockImplementation(() => fake() + held);
    vi.advanceTimersByTime(1);
    expect(workers[0].terminated).toBe(false);
    vi.advanceTimersByTime(held - 1);
    expect(workers[0].terminated).toBe(false);
    if (answers) {
      workers[0].answer(workers[0].held[0]);
      expect(await result).toEqual(parseMarkdownTree(slow));
      expect(workers[0].terminated).toBe(false);
    } else {
      vi.advanceTimersByTime(1);
      expect(workers[0].terminated).toBe(true);
      expect(await result).toBeInstanceOf(ParseOverBudget);
    }
    vi.restoreAllMocks();
  });

  it('gives a new worker\'s first request the time its start takes, and the next one its budget alone', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, QUIET);
    expect(coldMs).toBeGreaterThan(0);
    const early = '先'.repeat(50);
    const first = parsers.parse(early).catch((error: Error) => error);
    const behind = parsers.parse('# 后');
    vi.advanceTimersByTime(coldMs + slowMs - 1);
    expect(workers).toHaveLength(1);
    vi.advanceTimersByTime(1);
    // Past the slow mark with the start's time added, what waits moves on.
    expect(workers).toHaveLength(2);
    workers[1].answer(workers[1].held[0]);
    expect(await behind).toEqual(parseMarkdownTree('# 后'));
    vi.advanceTimersByTime(budgetMs(early) - slowMs - 1);
    expect(workers[0].terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(workers[0].terminated).toBe(true);
    expect(await first).toBeInstanceOf(ParseOverBudget);
    // The spare has answered: its next request has its budget alone.
    const next = parsers.parse(stalled).catch((error: Error) => error);
    vi.advanceTimersByTime(budgetMs(stalled));
    expect(workers[1].terminated).toBe(true);
    expect(await next).toBeInstanceOf(ParseOverBudget);
  });

  it('times a new worker\'s first request from the moment it says it is ready', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, QUIET);
    const result = parsers.parse(stalled).catch((error: Error) => error);
    const loading = 1000;
    vi.advanceTimersByTime(loading);
    workers[0].ready();
    vi.advanceTimersByTime(budgetMs(stalled) - 1);
    expect(workers[0].terminated).toBe(false);
    vi.advanceTimersByTime(1);
    // Ended at its budget alone, well before the start's time would have run out.
    expect(loading + budgetMs(stalled)).toBeLessThan(coldMs + budgetMs(stalled));
    expect(workers[0].terminated).toBe(true);
    expect(await result).toBeInstanceOf(ParseOverBudget);
  });

  // The pace each look at the budget finds, in turn (the last one from then on), and how many
  // times its budget the parse runs before it is ended.
  it.each([
    ['as fast as a quiet machine: at its budget', [1], 1],
    ['faster than a quiet machine: at its budget, not sooner', [0.4], 1],
    ['three times slower: at three times its budget', [3], 3],
    ['slower at each look: at the slowest pace it was found at', [2, 3.5, 3], 3.5],
    ['slower again later, then quicker: the slowest pace holds', [2, 1.2], 2],
    ['slower than the most it allows for: at that most', [40], 10],
  ])('is given the time the machine needs now, %s', async (_case, paces, times) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    let looks = 0;
    const pace = () => paces[Math.min(looks++, paces.length - 1)];
    const { parsers, workers } = heldParsers(1, { ...WARM, slowMs: Infinity, pace, mostPace: 10 });
    const result = parsers.parse(stalled).catch((error: Error) => error);
    vi.advanceTimersByTime(budgetMs(stalled) * times - 1);
    expect(workers[0].terminated).toBe(false);
    vi.advanceTimersByTime(1);
    expect(workers[0].terminated).toBe(true);
    expect(await result).toBeInstanceOf(ParseOverBudget);
  });

  it.each([
    ['a pace measured in tasks of its own', () => Promise.resolve(3), 3],
    ['the pace this page measures, on a clock that shows no time passing', () => measurePace(), 1],
  ])('is given the time the machine needs now by %s', async (_case, pace, times) => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, { ...WARM, slowMs: Infinity, pace, mostPace: 10 });
    const result = parsers.parse(stalled).catch((error: Error) => error);
    await vi.advanceTimersByTimeAsync(budgetMs(stalled) * times - 1);
    expect(workers[0].terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    // The pace is measured over a few tasks.
    await vi.runOnlyPendingTimersAsync();
    await vi.runOnlyPendingTimersAsync();
    expect(workers[0].terminated).toBe(true);
    expect(await result).toBeInstanceOf(ParseOverBudget);
  });

  it('answers a parse that a slow machine took past its budget, and gives the next one its budget alone', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    let slow = 3;
    const { parsers, workers } = heldParsers(1, { ...WARM, slowMs: Infinity, pace: () => slow, mostPace: 10 });
    const table = '| 甲 | 乙 |\n|---|---|\n' + '| 一 | 二 |\n'.repeat(40);
    const first = parsers.parse(table);
    const second = parsers.parse(stalled).catch((error: Error) => error);
    vi.advanceTimersByTime(budgetMs(table) * 2);
    expect(workers[0].terminated).toBe(false);
    workers[0].answer(workers[0].held[0]);
    expect(await first).toEqual(parseMarkdownTree(table));
    // The machine is quiet again: the next parse is held to its budget alone.
    slow = 1;
    vi.advanceTimersByTime(budgetMs(stalled));
    expect(workers[0].terminated).toBe(true);
    expect(await second).toBeInstanceOf(ParseOverBudget);
  });

  it('counts each request from the answer before it: a long queue of quick answers ends no worker', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    const { parsers, workers } = heldParsers(1, WARM);
    const asked = [...Array(12).keys()].map((i) => parsers.parse(`# ${i}`));
    for (let i = 0; i < asked.length; i++) {
      vi.advanceTimersByTime(slowMs - 1);
      workers[0].answer(workers[0].held[0]);
    }
    expect(asked.length * (slowMs - 1)).toBeGreaterThan(budgetMs('# 0'));
    expect(workers).toHaveLength(1);
    expect(workers[0].terminated).toBe(false);
    expect(await Promise.all(asked)).toEqual(asked.map((_, i) => parseMarkdownTree(`# ${i}`)));
  });
});

describe('a reply with a piece the page cannot have parsed', () => {
  const bad = '['.repeat(600) + ']'.repeat(600);
  const text = longReply(2) + '\n\n' + bad + '\n\n' + longReply(2);
  const pieces = groupMarkdownBlocks(text, PIECE_CHARS);
  const badPiece = pieces.find((piece) => piece.includes(bad))!;
  // A parse of that text runs past its budget at once; no other parse ever does.
  const stalling: ParseLimits = { slowMs: Infinity, budgetMs: (t) => (t.includes('[[[[') ? 0 : Infinity) };
  const asText = async (piece: string) => {
    const view = await mount(createElement(LongText, { text: piece }));
    const html = view.container.innerHTML;
    await view.unmount();
    return html;
  };
  const expected = async (plain: (piece: string) => boolean) =>
    (await Promise.all(pieces.map((piece) => (plain(piece) ? asText(piece) : oneShot(piece))))).join('\n');
  // The live workers answer what they hold as it comes, until `done`; a parse of that text never ends.
  const answerUntil = async (workers: HeldWorker[], done: () => boolean) => {
    const answerable = () =>
      workers.flatMap((worker) => (worker.terminated ? [] : worker.held.filter((r) => !r.text.includes('[[[[') || worker.failing).map((r) => ({ worker, r }))));
    for (;;) {
      await until(() => done() || answerable().length > 0);
      if (done()) return;
      await act(async () => {
        for (const { worker, r } of answerable()) worker.answer(r);
      });
    }
  };

  it.each([
    ['the workers took too long over', () => heldParsers(1, stalling)],
    ['a worker failed on, too long for this thread', () => {
      const held = heldParsers(1);
      held.workers[0].failing = /\[\[\[\[/;
      return held;
    }],
    ['the page parses itself, where there are no workers', () => {
      replaceMarkdownParsers(null);
      return { workers: [] as HeldWorker[] };
    }],
  ])('shows a piece %s as its whole text, the rest as Markdown', async (_name, setUp) => {
    expect(badPiece.length).toBeGreaterThan(PAGE_PARSE_CHARS);
    const { workers } = setUp();
    const view = await mountPieces(text);
    await answerUntil(workers, () => view.probe().dataset.complete === 'true');
    expect(view.probe().innerHTML).toBe(await expected((piece) => piece === badPiece));
    expect(view.probe().querySelector('.chat-long-text')!.textContent).toBe(badPiece);
    await view.unmount();
  });

  it.each([
    [PAGE_PARSE_CHARS, true],
    [PAGE_PARSE_CHARS + 1, false],
  ])('where there are no workers, parses a piece of %i characters here: %s', async (length, markdown) => {
    replaceMarkdownParsers(null);
    const piece = '*斜*'.repeat(length).slice(0, length);
    const view = await mountPieces(piece);
    expect(view.probe().innerHTML).toBe(markdown ? oneShot(piece) : await asText(piece));
    await view.unmount();
  });

  it('shows a piece as text once an earlier text of it took too long, without waiting for the text it grew into', async () => {
    // The streaming text runs past its budget; the finished one, asked for behind it, never ends.
    const { workers } = heldParsers(1, { slowMs: Infinity, budgetMs: (t) => (t.includes('[[[[') && t.endsWith('▌') ? 50 : Infinity) });
    const start = longReply(2) + '\n\n' + '['.repeat(400);
    const view = await mountPieces(start + '▌', true);
    await answerUntil(workers, () => workers[0].held.some((r) => r.text.endsWith('▌')));
    const end = start + ']'.repeat(400);
    await view.render(end, false);
    await answerUntil(workers, () => view.probe().querySelector('.chat-long-text') !== null);
    expect(view.probe().querySelector('.chat-long-text')!.textContent).toBe(groupMarkdownBlocks(end, PIECE_CHARS).at(-1));
    await view.unmount();
  });

  it('keeps a streaming piece that took too long as text while it grows, and asks for its last text once more when it ends', async () => {
    const { workers, held } = heldParsers(1, stalling);
    const start = longReply(2) + '\n\n' + '['.repeat(400);
    const view = await mountPieces(start + '▌', true);
    await answerUntil(workers, () => view.probe().querySelector('.chat-long-text') !== null);
    const asked = held().length;
    let now = start;
    for (let i = 0; i < 5; i++) {
      now += ']'.repeat(80);
      await view.render(now + '▌');
      expect(held().filter(({ worker }) => !worker.terminated)).toHaveLength(0);
      expect(held().length).toBe(asked);
      expect(view.probe().querySelector('.chat-long-text')!.textContent).toBe(groupMarkdownBlocks(now + '▌', PIECE_CHARS).at(-1));
    }
    await view.render(now, false);
    const last = groupMarkdownBlocks(now, PIECE_CHARS);
    // Its last text is asked for once, on its own budget; it stalls too, and stays text.
    expect(held().map(({ request }) => request.text).slice(asked)).toEqual([last.at(-1)]);
    await until(() => workers.every((worker) => worker.terminated));
    await view.finish();
    expect(view.probe().innerHTML).toBe([...last.slice(0, -1).map(oneShot), await asText(last.at(-1)!)].join('\n'));
    expect(held()).toHaveLength(asked + 1);
    await view.unmount();
  });

  it('draws as Markdown a piece whose growing text took too long, once its last text parses in its budget', async () => {
    // Every text of the reply while it streams runs past its budget; the finished one does not.
    const { workers } = heldParsers(1, { slowMs: Infinity, budgetMs: (t) => (t.endsWith('▌') ? 0 : Infinity) });
    const table = (rows: number) => '| 名称 | 说明 |\n|---|---|\n' + '| 项目 | *说明* |\n'.repeat(rows);
    const start = longReply(2) + '\n\n' + table(20);
    const view = await mountPieces(start + '▌', true);
    await answerUntil(workers, () => view.probe().querySelector('.chat-long-text') !== null);
    const end = start + '| 最后 | 一行 |';
    await view.render(end + '▌');
    expect(view.probe().querySelector('.chat-long-text')!.textContent).toBe(groupMarkdownBlocks(end + '▌', PIECE_CHARS).at(-1));
    await view.render(end, false);
    await answerUntil(workers, () => view.probe().querySelector('.chat-long-text') === null);
    await view.finish();
    expect(view.probe().innerHTML).toBe(groupMarkdownBlocks(end, PIECE_CHARS).map(oneShot).join('\n'));
    await view.unmount();
  });
});

describe('a user message longer than the page draws at once', () => {
  const user = (content: string) => createElement(ChatBubble, { message: { role: 'user', content } });

  it.each([
    ['a mixed message', longReply(3)],
    ['one long list', '- 要点 **甲** 和 `乙`\n'.repeat(200).trimEnd()],
    ['a table', '| 名称 | 说明 |\n|---|---|\n' + '| 项目 | *说明* |\n'.repeat(150)],
  ])('is parsed by the workers into the page it drew before: %s', async (_name, text) => {
    expect(text.length).toBeGreaterThan(PIECED_MESSAGE_CHARS);
    expect(text.length).toBeLessThan(LONG_MESSAGE_CHARS);
    const { held, answerAll } = heldParsers(2);
    const view = await mount(user(text));
    const bubble = () => view.container.querySelector('.chat-user-bubble')!;
    expect(held().length).toBeGreaterThan(0);
    await answerAll();
    await until(() => bubble().innerHTML === oneShot(text));
    await view.unmount();
  });

  it('that stalls the parser is shown as its whole text', async () => {
    const text = '>'.repeat(3999);
    const { workers } = heldParsers(1, { slowMs: Infinity, budgetMs: (t) => (t.startsWith('>>>') ? 0 : Infinity) });
    const view = await mount(user(text));
    await until(() => workers[0].terminated);
    await until(() => view.container.querySelector('.chat-user-bubble .chat-long-text')?.textContent === text);
    await view.unmount();
  });
});
