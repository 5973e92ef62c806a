// @vitest-environment jsdom
import { createElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { until } from '../../test/until';
import { mount } from '../../test/react';
import { ChatBubble, PIECE_CHARS } from './ChatBubble';
import { groupMarkdownBlocks } from './markdownBlocks';
import { longReply, mountPieces, oneShot } from '../../test/piecesProbe';

async function inPieces(text: string): Promise<string> {
  const view = await mountPieces(text);
  await view.finish();
  const html = view.probe().innerHTML;
  await view.unmount();
  return html;
}

afterEach(() => vi.restoreAllMocks());

const filler = '# 标题\n\n段落';
// The finest cut: every block apart, put together with the line break the page puts between.
const blockByBlock = (text: string) => groupMarkdownBlocks(text, 1).map(oneShot).join('\n');

describe('a reply drawn in pieces', () => {
  it('makes the same page as the whole for a long reply', async () => {
    const text = longReply(30);
    expect(groupMarkdownBlocks(text, PIECE_CHARS).length).toBeGreaterThan(10);
    expect(await inPieces(text)).toBe(oneShot(text));
  });

  it.each([
    ['a long mixed reply', longReply(5)],
    ['a fence holding blank lines and an info-string line', filler + '\n\n```\na\n\n```js\n\nb\n```\n\nafter'],
    ['an unclosed fence at the end', filler + '\n\n```\nopen\n\n# not a heading'],
    ['a raw pre block over blank lines', filler + '\n\n<pre>\n\n# inside\n\n</pre>\n\nafter'],
    ['a comment over blank lines', filler + '\n\n<!-- a\n\n# inside\n\n-->\n\nafter'],
    ['a comment closed on its own line', filler + '\n\n<!-- one -->\n\n# heading'],
    ['a tilde fence', filler + '\n\n~~~\nx\n\n```\ny\n~~~\n\nz'],
    ['indented code after a paragraph', filler + '\n\npara\n\n    code\n\n    more code\n\nend'],
    ['Windows line ends', longReply(3).replace(/\n/g, '\r\n')],
    ['nested quotes over blank lines', filler + '\n\n> 一\n>\n> > 二\n> >\n> > 三\n\n> 另一个\n\n后'],
  ])('cuts only where the blocks apart make the same page as the whole: %s', (_name, text) => {
    expect(groupMarkdownBlocks(text, 1).length).toBeGreaterThan(2);
    expect(blockByBlock(text)).toBe(oneShot(text));
  });

  it.each([
    ['a footnote', filler + '\n\n见注[^1]。\n\n[^1]: 注释'],
    ['a reference link defined further down', filler + '\n\n见[文档][doc]。\n\n## 后\n\n[doc]: https://example.com/doc'],
  ])('draws a reply with %s whole', async (_name, text) => {
    expect(groupMarkdownBlocks(text, 1)).toEqual([text]);
    expect(await inPieces(text)).toBe(oneShot(text));
  });

  it('keeps the pieces already drawn while the reply grows, and ends as a one-shot drawing', async () => {
    const text = longReply(12);
    const view = await mountPieces('');
    let firstNode: Element | null = null;
    for (let end = 40; end < text.length; end += 97) {
      await view.render(text.slice(0, end) + '▌');
      if (end > 2000 && firstNode === null) firstNode = view.probe().firstElementChild;
    }
    await view.render(text);
    await view.finish();
    expect(firstNode).not.toBeNull();
    expect(view.probe().firstElementChild).toBe(firstNode);
    expect(view.probe().innerHTML).toBe(oneShot(text));
    await view.unmount();
  });

  it('draws a reply that outruns the renderer over several tasks, in order, then whole', async () => {
    // Every clock reading a long time after the last: each render draws a single piece.
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 1000));
    const text = longReply(12);
    const pieces = groupMarkdownBlocks(text, PIECE_CHARS);
    expect(pieces.length).toBeGreaterThan(3);
    const view = await mountPieces(text);
    expect(view.probe().dataset.complete).toBe('false');
    const first = view.probe().innerHTML;
    expect(first.startsWith(oneShot(pieces[0]))).toBe(true);
    expect(oneShot(text).startsWith(first)).toBe(true);
    expect(first.length).toBeLessThan(oneShot(text).length);
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(text));
    // Text that carries on keeps the drawings before its end.
    const kept = view.probe().firstElementChild;
    await view.render(text + '\n\n## 续\n\n' + longReply(2));
    await view.finish();
    expect(view.probe().firstElementChild).toBe(kept);
    expect(view.probe().innerHTML).toBe(oneShot(text + '\n\n## 续\n\n' + longReply(2)));
    // Another text entirely shows none of the old drawings.
    const other = '# 另一段\n\n' + text;
    await view.render(other);
    expect(oneShot(other).startsWith(view.probe().innerHTML)).toBe(true);
    await view.finish();
    expect(view.probe().innerHTML).toBe(oneShot(other));
    await view.unmount();
  });

  it('shows the actions of a reply only once all of it is on the page', async () => {
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 1000));
    const text = longReply(12);
    const message = { role: 'assistant' as const, content: '<think>想</think>' + text };
    const view = await mount(createElement(ChatBubble, { message, showActions: true }));
    const { container } = view;
    expect(container.querySelector('.chat-response-actions')).toBeNull();
    await until(() => container.querySelector('.chat-response-actions') !== null);
    expect(container.querySelector('.chat-markdown')!.innerHTML).toBe(oneShot(text));
    await view.unmount();
  });
});
