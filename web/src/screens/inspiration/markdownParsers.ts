// Workers that parse reply pieces into syntax trees, so that the page's main thread only turns
// trees into elements. Where workers cannot be made or stop working, there are none, and the
// page parses on its own thread as before.
import type { Root } from 'hast';
import type { TreeAnswer, TreeRequest } from './markdownTree';

/** The part of a worker the parsers use (a stand-in in tests). */
export interface TreeWorker {
  onmessage: ((event: MessageEvent<TreeAnswer>) => void) | null;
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

interface Job {
  resolve: (tree: Root | undefined) => void;
  reject: (error: Error) => void;
}

interface Parser {
  worker: TreeWorker;
  // The jobs handed to this worker, by request id.
  working: Map<number, Job>;
}

/**
 * `count` workers made by `makeWorker`, or null when one cannot be made. Each request goes at
 * once to the worker with the fewest jobs: one that waited here for a worker to finish would
 * wait as well for the page to be free to hand it out.
 */
export function createMarkdownParsers(makeWorker: () => TreeWorker, count: number): MarkdownParsers | null {
  const parsers: Parser[] = [];
  let broken = false;
  let nextId = 0;

  const stop = (reason: string) => {
    if (broken) return;
    broken = true;
    const error = new Error(reason);
    for (const parser of parsers) {
      parser.worker.terminate();
      for (const job of parser.working.values()) job.reject(error);
      parser.working.clear();
    }
  };

  try {
    for (let i = 0; i < count; i++) {
      const parser: Parser = { worker: makeWorker(), working: new Map() };
      parsers.push(parser);
      parser.worker.onmessage = ({ data }) => {
        const job = parser.working.get(data.id);
        if (!job) return;
        parser.working.delete(data.id);
        if ('error' in data) job.reject(new Error(data.error));
        else job.resolve('tree' in data ? data.tree : undefined);
      };
      // A worker whose script did not load, or that died: none of them is trusted any more.
      parser.worker.onerror = (event) => {
        event.preventDefault();
        stop('a Markdown worker failed');
      };
      parser.worker.onmessageerror = () => stop('a Markdown worker answer could not be read');
    }
  } catch {
    for (const parser of parsers) parser.worker.terminate();
    return null;
  }

  const ask = (parser: Parser, text: string, warm: boolean) =>
    new Promise<Root | undefined>((resolve, reject) => {
      if (broken) {
        reject(new Error('the Markdown workers have stopped'));
        return;
      }
      const id = nextId++;
      parser.working.set(id, { resolve, reject });
      parser.worker.postMessage(warm ? { id, text, warm } : { id, text });
    });

  return {
    get broken() {
      return broken;
    },
    get idle() {
      return parsers.every((parser) => parser.working.size === 0);
    },
    close() {
      stop('the Markdown workers were closed');
    },
    parse(text) {
      let least = parsers[0];
      for (const parser of parsers) if (parser.working.size < least.working.size) least = parser;
      return ask(least, text, false).then((tree) => tree!);
    },
    // A round at a time, so that a reply sent meanwhile waits behind one round at most.
    async warmUp(texts, rounds) {
      for (let round = 0; round < rounds; round++) {
        await Promise.all(parsers.flatMap((parser) => texts.map((text) => ask(parser, text, true))));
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
