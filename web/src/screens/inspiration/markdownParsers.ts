// Workers that parse reply pieces into syntax trees, so that the page's main thread only turns
// trees into elements. Where workers cannot be made or stop working, there are none, and the
// page parses on its own thread what it can parse there in a bounded time.
import type { Root } from 'hast';
import { parseMarkdownTree, type TreeRequest, type WorkerMessage } from './markdownTree';

/** The part of a worker the parsers use (a stand-in in tests). */
export interface TreeWorker {
  onmessage: ((event: MessageEvent<WorkerMessage>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
  postMessage(request: TreeRequest): void;
  terminate(): void;
}

export interface MarkdownParsers {
  /** True once a worker failed: every request then fails, and the page parses itself. */
  readonly broken: boolean;
  /** The tree of `text`. Requests are handed out in the order they came. */
  parse(text: string): Promise<Root>;
  /** Has every worker parse each of `texts` `rounds` times, so that a reply is parsed at full speed from its start. */
  warmUp(texts: readonly string[], rounds: number): Promise<void>;
  /** True while no request waits for an answer. */
  readonly idle: boolean;
  /** Ends the workers; requests still out are rejected. */
  close(): void;
}

/** The failure of a parse that ran past its time on the worker: its text is shown as it is. */
export class ParseOverBudget extends Error {
  constructor() {
    super('the Markdown parse took too long');
    this.name = 'ParseOverBudget';
  }
}

/** When a worker counts as slow, and how long it may spend on one text, in milliseconds. */
export interface ParseLimits {
  slowMs: number;
  budgetMs(text: string): number;
  /** Added to both for a new worker, until it says its script has loaded or gives its first answer. */
  coldMs?: number;
  /**
   * How many times longer than on a quiet machine ordinary text takes to parse here now, asked
   * each time a parse reaches its budget: the budget is that many times as long, up to `mostPace`.
   */
  pace?: () => number | Promise<number>;
  mostPace?: number;
}

/**
 * An ordinary text with every common kind of block, for telling how fast this machine parses
 * now, and the fastest of three parses of it on a quiet machine with the parser not yet warm
 * (the page's own thread seldom parses: the workers do): 15-30 ms here, and 70-180 ms with the
 * program on one processor beside two busy loops.
 */
export const PACE_SAMPLE = [
  '## 本周要点\n\n这一段有**加粗**、*斜体*、`代码`和[链接](https://example.com)，也有 https://example.com/docs 这样的地址。',
  '- 第一项：先弄清楚要做什么\n- 第二项：再决定怎么做\n  - 下一层的细节\n- [x] 已经完成的事\n\n1. 准备\n2. 动手\n3. 回顾',
  '| 名称 | 说明 | 数量 |\n|---|:---:|---:|\n| 甲 | **重要** | 1 |\n| 乙 | `次要` | 22 |\n| 丙 | [详情](https://example.com/c) | 333 |',
  '> 引用的一段话，\n> 分成两行。\n\n```ts\nconst total = items.reduce((sum, item) => sum + item.count, 0);\n```\n\n---',
].join('\n\n').repeat(2);
export const PACE_SAMPLE_MS = 25;

/**
 * How many times longer than on a quiet machine this thread takes to parse ordinary text now:
 * the fastest of `runs` parses of the sample, one a task so that the page draws in between. It
 * shares the machine with the workers, so other work slows both alike.
 */
export async function measurePace(runs = 3): Promise<number> {
  let fastest = Infinity;
  for (let i = 0; i < runs; i++) {
    if (i > 0) await new Promise((next) => setTimeout(next, 0));
    const start = performance.now();
    parseMarkdownTree(PACE_SAMPLE);
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest / PACE_SAMPLE_MS;
}

/**
 * Ordinary Markdown parses in a time that grows with its length, here at most about 15 us a
 * character (a 100,000-character list 1.5 s, a reply's piece of up to 2,000 characters 40 ms,
 * a cold worker's first ones a few times that), while the texts that stall the parser grow far
 * faster (99,000 characters of "[" and "]": minutes). A parse may take a few times the
 * ordinary cost, and a stalled one ends within a few seconds (99,000 characters: 4 s). On a
 * machine that parses slower than a quiet one now (busy with other work, or slower itself),
 * the budget grows with it, up to ten times: ordinary text is not given up there, and a stalled
 * parse still ends (99,000 characters: within 40 s). A worker whose current parse has run past
 * the slow mark, ten times an ordinary piece's cost, takes no new requests, and those waiting
 * behind it go to another worker.
 */
export const PARSE_LIMITS: ParseLimits = {
  slowMs: 250,
  budgetMs: (text) => 2000 + text.length / 50,
  // A new worker's first answer took 40-50 ms here, and once 1.5 s on an idle machine.
  coldMs: 5000,
  pace: () => measurePace(),
  mostPace: 10,
};

/**
 * A budget's timer that fires later than this after its time found the page's own thread held
 * (a long task, a large message being sent): the parse is not ended then, as its answer may
 * already be waiting. Ordinary drawing keeps the page's tasks well under it.
 */
export const HELD_PAGE_MS = 1000;

/** At most this many workers at once: the usual one, and spares while others are slow. */
export const MOST_WORKERS = 3;

interface Parser {
  worker: TreeWorker;
  // The requests posted to this worker and not answered yet, in the order it takes them. A
  // request moved to another worker stays here, as the worker still spends its time on it.
  queue: Job[];
  // When the request at the head of the queue began.
  since: number;
  // Whether the head has run past the slow mark: the worker takes no new requests.
  slow: boolean;
  // Whether the worker has neither said it is ready nor answered yet.
  cold: boolean;
  // How many times its budget the head may take: the slowest pace seen while it ran.
  stretch: number;
  timer?: ReturnType<typeof setTimeout>;
}

interface Job {
  id: number;
  text: string;
  warm: boolean;
  // The worker whose answer counts; null once answered or failed.
  owner: Parser | null;
  resolve: (tree: Root | undefined) => void;
  reject: (error: Error) => void;
}

/**
 * Workers made by `makeWorker`, `count` to begin with (null when one cannot be made). Each
 * request goes at once to the worker with the fewest requests that is not slow (a spare is
 * made when all are): one that waited here for a worker to finish would wait as well for the
 * page to be free to hand it out. A parse past its budget has its worker ended; the requests
 * behind it go to the others, or to a new one.
 */
export function createMarkdownParsers(makeWorker: () => TreeWorker, count: number, limits: ParseLimits = PARSE_LIMITS): MarkdownParsers | null {
  const parsers: Parser[] = [];
  let broken = false;
  let nextId = 0;

  const stop = (reason: string) => {
    if (broken) return;
    broken = true;
    const error = new Error(reason);
    for (const parser of parsers) {
      clearTimeout(parser.timer);
      parser.worker.terminate();
      for (const job of parser.queue) {
        if (job.owner !== parser) continue;
        job.owner = null;
        job.reject(error);
      }
      parser.queue = [];
    }
  };

  const owned = (parser: Parser) => parser.queue.filter((job) => job.owner === parser).length;

  // Watches the head of a worker's queue: past the slow mark the requests behind it move on,
  // past its budget the worker is ended.
  const watch = (parser: Parser) => {
    clearTimeout(parser.timer);
    parser.timer = undefined;
    const head = parser.queue[0];
    if (!head) return;
    const from = parser.since + (parser.cold ? (limits.coldMs ?? 0) : 0);
    const slowAt = parser.slow ? Infinity : from + limits.slowMs;
    const endAt = from + limits.budgetMs(head.text) * parser.stretch;
    const ending = endAt <= slowAt;
    const at = Math.min(slowAt, endAt);
    if (!Number.isFinite(at)) return;
    parser.timer = setTimeout(() => {
      parser.timer = undefined;
      if (broken || parser.queue[0] !== head) return;
      if (ending) {
        // A timer this late means the page's own thread was held: the worker's answer may wait
        // behind this task. The head is looked at again as long from now as the page was held.
        const now = performance.now();
        const late = now - at;
        if (late > HELD_PAGE_MS) {
          parser.since = now + late - limits.budgetMs(head.text) * parser.stretch;
          watch(parser);
          return;
        }
        // A machine slower now than the budget allows for gives the parse that much longer.
        const judge = (pace: number) => {
          if (broken || parser.queue[0] !== head) return;
          const stretch = Math.min(limits.mostPace ?? 1, pace);
          if (stretch > parser.stretch) {
            parser.stretch = stretch;
            watch(parser);
          } else end(parser);
        };
        const pace = limits.pace?.() ?? 1;
        if (typeof pace === 'number') judge(pace);
        else pace.then(judge, () => judge(1));
        return;
      }
      parser.slow = true;
      for (const job of parser.queue.slice(1)) {
        if (job.owner !== parser) continue;
        const to = pick();
        if (to !== parser) send(job, to);
      }
      watch(parser);
    }, Math.max(0, at - performance.now()));
  };

  const end = (parser: Parser) => {
    parser.worker.terminate();
    parsers.splice(parsers.indexOf(parser), 1);
    const [head, ...behind] = parser.queue;
    parser.queue = [];
    if (head.owner === parser) {
      head.owner = null;
      head.reject(new ParseOverBudget());
    }
    for (const job of behind) if (job.owner === parser) send(job, pick());
  };

  const make = (): Parser => {
    const parser: Parser = { worker: makeWorker(), queue: [], since: 0, slow: false, cold: true, stretch: 1 };
    parsers.push(parser);
    parser.worker.onmessage = ({ data }) => {
      if (!('id' in data)) {
        // Loaded: the request at the head, if any, is timed from now without the start's time.
        parser.cold = false;
        parser.since = performance.now();
        watch(parser);
        return;
      }
      const at = parser.queue.findIndex((job) => job.id === data.id);
      if (at < 0) return;
      const [job] = parser.queue.splice(at, 1);
      parser.since = performance.now();
      parser.slow = false;
      parser.cold = false;
      parser.stretch = 1;
      watch(parser);
      if (job.owner !== parser) return;
      job.owner = null;
      if ('error' in data) job.reject(new Error(data.error));
      else job.resolve('tree' in data ? data.tree : undefined);
    };
    // A worker whose script did not load, or that died: none of them is trusted any more.
    parser.worker.onerror = (event) => {
      event.preventDefault();
      stop('a Markdown worker failed');
    };
    parser.worker.onmessageerror = () => stop('a Markdown worker answer could not be read');
    return parser;
  };

  // The worker a new request goes to: the least busy of those not slow, else a new one while
  // there is room, else the least busy of all.
  const pick = (): Parser | null => {
    const ready = parsers.filter((parser) => !parser.slow);
    const from = ready.length > 0 || parsers.length >= MOST_WORKERS ? (ready.length > 0 ? ready : parsers) : null;
    if (from) return from.reduce((least, parser) => (owned(parser) < owned(least) ? parser : least));
    try {
      return make();
    } catch {
      stop('a Markdown worker could not be made');
      return null;
    }
  };

  const send = (job: Job, parser: Parser | null) => {
    if (broken || !parser) {
      job.owner = null;
      job.reject(new Error('the Markdown workers have stopped'));
      return;
    }
    job.owner = parser;
    if (parser.queue.length === 0) {
      parser.since = performance.now();
      parser.slow = false;
      parser.stretch = 1;
    }
    parser.queue.push(job);
    if (parser.queue.length === 1) watch(parser);
    parser.worker.postMessage(job.warm ? { id: job.id, text: job.text, warm: true } : { id: job.id, text: job.text });
  };

  try {
    for (let i = 0; i < count; i++) make();
  } catch {
    for (const parser of parsers) parser.worker.terminate();
    return null;
  }

  const ask = (text: string, warm: boolean, to: () => Parser | null) =>
    new Promise<Root | undefined>((resolve, reject) => {
      const job: Job = { id: nextId++, text, warm, owner: null, resolve, reject };
      send(job, broken ? null : to());
    });

  return {
    get broken() {
      return broken;
    },
    get idle() {
      return parsers.every((parser) => owned(parser) === 0);
    },
    close() {
      stop('the Markdown workers were closed');
    },
    parse(text) {
      return ask(text, false, pick).then((tree) => tree!);
    },
    // A round at a time, so that a reply sent meanwhile waits behind one round at most.
    async warmUp(texts, rounds) {
      for (let round = 0; round < rounds; round++) {
        await Promise.all([...parsers].flatMap((parser) => texts.map((text) => ask(text, true, () => parser))));
      }
    },
  };
}

// One worker. More of them side by side parse a fast stream no sooner in all: they share the
// page's process (its memory and the script engine's compiler threads) and slow the page's own
// thread, whose longest task while streaming grew from about 50-80 ms with one to 90-180 ms
// with four, and each holds its own copy of the parser (20-25 MiB).
const WORKERS = 1;

// Each worker holds 20-25 MiB: workers left without work this long are ended, and the next
// use makes new ones.
export const IDLE_RELEASE_MS = 60_000;

let shared: MarkdownParsers | null | undefined;
let idleTimer: ReturnType<typeof setTimeout> | undefined;

function releaseWhenIdle(): void {
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    idleTimer = undefined;
    if (!shared) return;
    if (!shared.idle) {
      releaseWhenIdle();
      return;
    }
    shared.close();
    shared = undefined;
  }, IDLE_RELEASE_MS);
}

/** The page's parsers, made on first use; null where there are no workers or they have failed. */
export function markdownParsers(): MarkdownParsers | null {
  if (shared === undefined) {
    shared =
      typeof Worker === 'undefined'
        ? null
        : createMarkdownParsers(() => new Worker(new URL('./markdownWorker.ts', import.meta.url), { type: 'module' }), WORKERS);
  }
  if (shared && !shared.broken) {
    releaseWhenIdle();
    return shared;
  }
  return null;
}

/** Puts other parsers (none with null; made again on next use with undefined) in place of the page's own: for tests. */
export function replaceMarkdownParsers(parsers: MarkdownParsers | null | undefined): void {
  clearTimeout(idleTimer);
  idleTimer = undefined;
  shared = parsers;
}
