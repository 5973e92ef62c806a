// OpenAI-compatible chat streams, relayed by the host's `llm_stream` and its events.
import { invoke, listen, type UnlistenFn } from '../../bridge';
import { AsyncQueue } from '../lib/asyncQueue';
import { errorMessage } from '../lib/errorText';
import { LineSplitter } from '../lib/lineSplitter';
import type { ChatChunk, ChatMessage } from './types';

const EVENT_ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';

export function newEventId(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  // 256 is not a multiple of 36, so the first letters are a shade likelier; harmless for an id.
  return Array.from(bytes, (b) => EVENT_ID_ALPHABET[b % EVENT_ID_ALPHABET.length]).join('');
}

type RelayItem =
  | { kind: 'chunk'; text: string }
  | { kind: 'done' }
  | { kind: 'error'; message: string }
  | { kind: 'reasoning'; text: string };

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The chunks of one finished SSE line of a chat-completions stream (none for most lines). */
export function chunksOfSseLine(rawLine: string): ChatChunk[] {
  const line = rawLine.trim();
  if (!line.startsWith('data:')) return [];
  const data = line.slice(5).trim();
  if (data === '' || data === '[DONE]') return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(data);
  } catch {
    return [];
  }
  const choices = (parsed as { choices?: unknown } | null)?.choices;
  const delta = Array.isArray(choices) ? (choices[0] as { delta?: unknown } | undefined)?.delta : undefined;
  if (typeof delta !== 'object' || delta === null) return [];
  const d = delta as Record<string, unknown>;
  const out: ChatChunk[] = [];
  const reasoning = nonEmptyText(d.reasoning_content) ?? nonEmptyText(d.reasoning);
  if (reasoning !== null) out.push({ content: '', reasoning, done: false });
  const content = nonEmptyText(d.content);
  if (content !== null) out.push({ content, done: false });
  return out;
}

/**
 * Streams one relayed request. The stream ends on the host's done event (not on "[DONE]");
 * however it ends, abandoned by the caller included, its event subscriptions are removed.
 * An abandoned request is not cancelled: the host runs it to its end unheard.
 */
export async function* invokeLlmStream(
  url: string,
  apiKey: string | undefined,
  body: object,
  extraHeaders?: Record<string, string> | null,
): AsyncGenerator<ChatChunk> {
  const eventId = newEventId();
  const queue = new AsyncQueue<RelayItem>();
  const unlisteners: UnlistenFn[] = [];
  try {
    const subscriptions: [string, (payload: unknown) => RelayItem][] = [
      ['llm-chunk-', (p) => ({ kind: 'chunk', text: typeof p === 'string' ? p : String(p ?? '') })],
      ['llm-done-', () => ({ kind: 'done' })],
      ['llm-error-', (p) => ({ kind: 'error', message: typeof p === 'string' ? p : errorMessage(p) })],
      ['llm-reasoning-', (p) => ({ kind: 'reasoning', text: typeof p === 'string' ? p : String(p ?? '') })],
    ];
    for (const [prefix, toItem] of subscriptions) {
      try {
        unlisteners.push(await listen(prefix + eventId, (payload) => queue.push(toItem(payload))));
      } catch (reason) {
        throw new Error(errorMessage(reason), { cause: reason });
      }
    }
    invoke('llm_stream', {
      url,
      apiKey: apiKey ?? null,
      body: JSON.stringify(body),
      eventId,
      extraHeaders: extraHeaders ?? null,
    }).catch((reason: unknown) => queue.push({ kind: 'error', message: errorMessage(reason) }));

    const lines = new LineSplitter();
    for (;;) {
      const item = await queue.take();
      if (item.kind === 'error') throw new Error(item.message);
      if (item.kind === 'done') {
        yield { content: '', done: true };
        return;
      }
      if (item.kind === 'reasoning') {
        yield { content: '', reasoning: item.text, done: false };
        continue;
      }
      // One event may carry many lines: their text goes on as one piece, so a fast stream
      // costs the reader one step per event, not one per line.
      let content = '';
      for (const line of lines.push(item.text.replace(/\r\n/g, '\n'))) {
        for (const chunk of chunksOfSseLine(line)) {
          if (chunk.reasoning === undefined) {
            content += chunk.content;
            continue;
          }
          if (content !== '') yield { content, done: false };
          content = '';
          yield chunk;
        }
      }
      if (content !== '') yield { content, done: false };
    }
  } finally {
    for (const stop of unlisteners) stop();
  }
}

export async function* streamOpenAiCompatibleChat(
  baseUrl: string,
  apiKey: string | undefined,
  model: string,
  messages: ChatMessage[],
  systemPrompt?: string,
  extraHeaders?: Record<string, string>,
): AsyncGenerator<ChatChunk> {
  let wire: ChatMessage[] =
    model === 'deepseek-reasoner' ? messages.map((m) => ({ role: m.role, content: m.content })) : messages;
  if (systemPrompt) wire = [{ role: 'system', content: systemPrompt }, ...wire];
  yield* invokeLlmStream(baseUrl + '/chat/completions', apiKey, { model, messages: wire, stream: true }, extraHeaders ?? null);
}
