// Answers of the model servers the inspiration screen talks to (the servers themselves are the
// harness's mockServer): an OpenAI-compatible chat stream (server-sent events, reached through
// the host's relay) and Ollama's native chat as NDJSON, fetched by the page itself; and the
// steps of a chat on the screen.
import { By, Key, START_URL, sleep, sse, waitFor } from './harness.mjs';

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

/** Settings whose one model is `mock-model` of a custom OpenAI-compatible server at `origin`. */
export const chatConfig = (origin) => ({
  llmConfig: { provider: 'custom', baseUrl: `${origin}/v1`, model: 'mock-model' },
  providerConfigs: { custom: { baseUrl: `${origin}/v1`, model: 'mock-model' } },
  fallbacks: [],
  theme: 'dark',
});

/** Replaces the page's stored state with `items` (key to state) and opens the page again, as a restart would. */
export async function openWithStorage(driver, items) {
  await driver.executeScript(
    `localStorage.clear();
     for (const [key, state] of Object.entries(arguments[0])) localStorage.setItem(key, JSON.stringify({ state, version: 0 }));`,
    items,
  );
  await driver.get(START_URL);
  await waitFor('the home screen', () => driver.executeScript("return !!document.querySelector('.inspiration-page textarea')"));
}

/** The conversations the history has stored. */
export async function storedSessions(driver) {
  const text = await driver.executeScript("return localStorage.getItem('my-app-chat-history')");
  return text ? JSON.parse(text).state.sessions : [];
}

export async function typeAndSend(driver, text) {
  const area = await driver.findElement(By.css('.inspiration-page textarea'));
  await area.sendKeys(text);
  await area.sendKeys(Key.ENTER);
}

/** Waits until no reply is being fetched (the send button is back). */
export const waitForIdle = (driver) =>
  waitFor('the reply to end', () =>
    driver.executeScript("return !!document.querySelector('.inspiration-send-button') && !document.querySelector('.inspiration-stop-button')"),
  );
