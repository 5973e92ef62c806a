// Chat streams the page fetches itself: Ollama's native chat and Anthropic's Messages API.
import { ANTHROPIC_MESSAGES_URL, ANTHROPIC_VERSION } from './llmEndpoints';
import { LineSplitter } from '../lib/lineSplitter';
import type { ChatChunk, ChatMessage } from './types';

const NO_STREAM = '无法读取响应流';

/** The text lines of a response body, decoded as UTF-8 across chunk borders. */
async function* bodyLines(response: Response): AsyncGenerator<string> {
  const body = response.body;
  if (!body) throw new Error(NO_STREAM);
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  const lines = new LineSplitter();
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return; // an unfinished last line is not parsed
      for (const line of lines.push(decoder.decode(value, { stream: true }))) yield line;
    }
  } finally {
    // Stops the download when the caller abandons the stream.
    reader.cancel().catch(() => undefined);
  }
}

export function ollamaRoot(baseUrl: string): string {
  return baseUrl.replace(/\/v1\/?$/, '');
}

export async function* streamOllamaChat(
  baseUrl: string,
  model: string,
  messages: ChatMessage[],
  systemPrompt?: string,
): AsyncGenerator<ChatChunk> {
  const wire = systemPrompt ? [{ role: 'system', content: systemPrompt }, ...messages] : messages;
  const response = await fetch(ollamaRoot(baseUrl) + '/api/chat', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ model, messages: wire, stream: true }),
  });
  if (!response.ok) throw new Error('Ollama API 错误: ' + response.status);
  for await (const line of bodyLines(response)) {
    if (line.trim() === '') continue;
    let parsed: unknown;
    try {
      parsed = JSON.parse(line);
    } catch {
      continue;
    }
    if (typeof parsed !== 'object' || parsed === null) continue;
    const record = parsed as { message?: { content?: unknown }; done?: unknown };
    const content = typeof record.message?.content === 'string' ? record.message.content : '';
    yield { content, done: record.done === true };
  }
}

/** The system text of an Anthropic request: the prompt, then the system messages' contents. */
export function anthropicSystemText(messages: ChatMessage[], systemPrompt?: string): string {
  return [systemPrompt ?? '', ...messages.filter((m) => m.role === 'system').map((m) => m.content)]
    .filter((text) => text !== '')
    .join('\n\n');
}

export async function* streamAnthropicChat(
  apiKey: string | undefined,
  model: string,
  messages: ChatMessage[],
  systemPrompt?: string,
): AsyncGenerator<ChatChunk> {
  const system = anthropicSystemText(messages, systemPrompt);
  const body: Record<string, unknown> = {
    model,
    messages: messages.filter((m) => m.role !== 'system'),
    stream: true,
    max_tokens: 4096,
  };
  if (system !== '') body.system = system;
  const response = await fetch(ANTHROPIC_MESSAGES_URL, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      'x-api-key': apiKey ?? '',
      'anthropic-version': ANTHROPIC_VERSION,
      // Anthropic refuses requests from a browser origin without this header.
      'anthropic-dangerous-direct-browser-access': 'true',
    },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error('Anthropic API 错误: ' + response.status);
  for await (const rawLine of bodyLines(response)) {
    const line = rawLine.endsWith('\r') ? rawLine.slice(0, -1) : rawLine;
    if (!line.startsWith('data: ')) continue;
    const rest = line.slice(6);
    if (rest === '[DONE]') {
      yield { content: '', done: true };
      return;
    }
    let event: unknown;
    try {
      event = JSON.parse(rest);
    } catch {
      continue;
    }
    if (typeof event !== 'object' || event === null) continue;
    const e = event as { type?: unknown; delta?: { text?: unknown } };
    if (e.type !== 'content_block_delta') continue;
    yield { content: typeof e.delta?.text === 'string' ? e.delta.text : '', done: false };
  }
}
