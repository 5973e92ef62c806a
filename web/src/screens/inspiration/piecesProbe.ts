// Test support: a reply's page drawn in pieces by `useMarkdownPieces`, mounted in a detached
// root, and whether it shows the whole text yet.
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { expect, vi } from 'vitest';
import { useMarkdownPieces } from './ChatBubble';

function Probe({ text }: { text: string }) {
  const { page, complete } = useMarkdownPieces(text);
  return createElement('div', { 'data-complete': String(complete) }, page);
}

export async function mountPieces(text: string) {
  const container = document.createElement('div');
  const root = createRoot(container);
  await act(async () => root.render(createElement(Probe, { text })));
  const probe = () => container.firstElementChild as HTMLElement;
  return {
    probe,
    render: (next: string) => act(async () => root.render(createElement(Probe, { text: next }))),
    // Lets the drawing go on task after task until the whole text is on the page.
    finish: () => vi.waitFor(() => expect(probe().dataset.complete).toBe('true'), { timeout: 5000, interval: 1 }),
    unmount: () => act(async () => root.unmount()),
  };
}
