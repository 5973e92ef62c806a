// Fake network pieces for the chat client: streamed responses and a relay that replays frames.
import { fake } from './fakeBridge';

/** A Response whose body arrives in exactly these pieces (texts are UTF-8 encoded). */
export function streamedResponse(pieces: (string | Uint8Array)[], status = 200): Response {
  const encoder = new TextEncoder();
  let cancelled = false;
  const body = new ReadableStream<Uint8Array>({
    async pull(controller) {
      const next = pieces.shift();
      if (next === undefined || cancelled) {
        controller.close();
        return;
      }
      controller.enqueue(typeof next === 'string' ? encoder.encode(next) : next);
    },
    cancel() {
      cancelled = true;
    },
  });
  return new Response(body, { status });
}

export type RelayScript = { chunk?: string; done?: true; error?: string; reasoning?: string }[];

/**
 * Answers `llm_stream` by emitting the script's events for the call's event id, after the
 * call returns (as the host does), or rejects the call when `reject` is given.
 */
export function relayAnswers(script: RelayScript | { reject: string }) {
  return (args: Record<string, unknown>) => {
    if ('reject' in script) throw script.reject;
    const id = String(args.eventId);
    setTimeout(() => {
      for (const step of script) {
        if (step.chunk !== undefined) fake.emit('llm-chunk-' + id, step.chunk);
        if (step.reasoning !== undefined) fake.emit('llm-reasoning-' + id, step.reasoning);
        if (step.error !== undefined) fake.emit('llm-error-' + id, step.error);
        if (step.done) fake.emit('llm-done-' + id, null);
      }
    }, 0);
    return null;
  };
}

export async function collect<T>(stream: AsyncIterable<T>): Promise<T[]> {
  const out: T[] = [];
  for await (const item of stream) out.push(item);
  return out;
}

/** Collects until the stream fails; gives what arrived and the error's message. */
export async function collectUntilError<T>(stream: AsyncIterable<T>): Promise<{ items: T[]; error: string | null }> {
  const items: T[] = [];
  try {
    for await (const item of stream) items.push(item);
    return { items, error: null };
  } catch (error) {
    return { items, error: error instanceof Error ? error.message : String(error) };
  }
}

export const sse = (delta: Record<string, unknown>) => 'data: ' + JSON.stringify({ choices: [{ delta }] }) + '\n\n';
