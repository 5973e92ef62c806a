import { afterEach, describe, expect, it } from 'vitest';
import { HOST_GLOBAL, type HostInternals } from '../../bridge/host';
import { invokeLlmStream } from './llmRelay';
import type { ChatChunk } from './types';

/** A host that answers `llm_stream` by sending the given payloads as its chunk events, then done. */
function installStreamingHost(payloads: string[]) {
  const handlers = new Map<string, (p: unknown) => void>();
  let next = 0;
  const host: Partial<HostInternals> = {
    listen: (event, handler) => {
      handlers.set(event, handler);
      return next++;
    },
    unlisten: () => undefined,
    invoke: (_command, args) => {
      const id = (args as { eventId: string }).eventId;
      setTimeout(() => {
        for (const p of payloads) handlers.get('llm-chunk-' + id)?.(p);
        handlers.get('llm-done-' + id)?.(null);
      });
      return Promise.resolve(null);
    },
  };
  (globalThis as Record<string, unknown>).window = { [HOST_GLOBAL]: host };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

const line = (delta: object) => `data: ${JSON.stringify({ choices: [{ delta }] })}\n\n`;

async function read(payloads: string[]): Promise<ChatChunk[]> {
  installStreamingHost(payloads);
  const out: ChatChunk[] = [];
  for await (const chunk of invokeLlmStream('http://127.0.0.1:1/v1/chat/completions', undefined, {})) out.push(chunk);
  return out;
}

describe('reading a relayed chat stream', () => {
  it('gives the lines of one event as one piece, reasoning apart and in order', async () => {
    const event = line({ content: '<thi' }) + line({ content: 'nk>想' }) + line({ reasoning_content: '推理' }) + line({ content: '</think>答' });
    expect(await read([event, line({ content: '案' }) + 'data: [DONE]\n\n'])).toEqual([
      { content: '<think>想', done: false },
      { content: '', reasoning: '推理', done: false },
      { content: '</think>答', done: false },
      { content: '案', done: false },
      { content: '', done: true },
    ]);
  });

  it('joins a line cut between events', async () => {
    const whole = line({ content: '中文' });
    expect(await read([whole.slice(0, 20), whole.slice(20)])).toEqual([
      { content: '中文', done: false },
      { content: '', done: true },
    ]);
  });
});
