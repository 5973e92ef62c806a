// Stand-ins for the model servers the inspiration screen talks to: an OpenAI-compatible chat
// server (server-sent events, reached through the host's relay) and an Ollama server (native
// chat as NDJSON and embeddings, fetched by the page itself, so it answers CORS preflights).
import { createServer } from 'node:http';
import { sleep } from './harness.mjs';

export const sse = (delta) => `data: ${JSON.stringify({ choices: [{ index: 0, delta }] })}\n\n`;

/** `handle(req, body, res)` answers each request; every request is recorded. */
export async function mockServer(handle) {
  const requests = [];
  const server = createServer(async (req, res) => {
    res.setHeader('access-control-allow-origin', '*');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'access-control-allow-methods': 'POST, GET',
        'access-control-allow-headers': 'content-type, authorization',
      });
      res.end();
      return;
    }
    let body = '';
    for await (const part of req) body += part;
    const record = { method: req.method, url: req.url, headers: req.headers, body, json: null };
    try {
      record.json = JSON.parse(body);
    } catch {
      // not JSON
    }
    requests.push(record);
    try {
      await handle(req, record, res);
    } catch {
      res.destroy();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    requests,
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => {
      server.closeAllConnections?.();
      return new Promise((r) => server.close(r));
    },
  };
}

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
