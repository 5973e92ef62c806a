// Answers of the model servers the inspiration screen talks to (the servers themselves are the
// harness's mockServer): an OpenAI-compatible chat stream (server-sent events, reached through
// the host's relay) and Ollama's native chat as NDJSON, fetched by the page itself.
import { sleep, sse } from './harness.mjs';

/** Writes a reply as chat-completion events, `size` characters a piece. */
export async function writeSse(res, text, { size = 12, pause = 5, reasoning } = {}) {
  res.writeHead(200, { 'content-type': 'text/event-stream' });
  if (reasoning) res.write(sse({ role: 'assistant', reasoning_content: reasoning }));
  for (let i = 0; i < text.length; i += size) {
    res.write(sse({ content: text.slice(i, i + size) }));
    if (pause) await sleep(pause);
  }
  res.write('data: [DONE]\n\n');
  res.end();
}

/** Writes a reply as Ollama's chat stream: one JSON object a line, then the done line. */
export async function writeNdjson(res, text, { size = 8, pause = 5 } = {}) {
  res.writeHead(200, { 'content-type': 'application/x-ndjson' });
  for (let i = 0; i < text.length; i += size) {
    res.write(JSON.stringify({ message: { role: 'assistant', content: text.slice(i, i + size) }, done: false }) + '\n');
    if (pause) await sleep(pause);
  }
  res.write(JSON.stringify({ message: { role: 'assistant', content: '' }, done: true }) + '\n');
  res.end();
}
