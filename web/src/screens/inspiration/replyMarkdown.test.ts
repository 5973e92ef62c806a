// @vitest-environment jsdom
import { act, createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { Markdown, ReplyMarkdown } from './ChatBubble';
import { groupMarkdownBlocks } from './markdownBlocks';

(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

const oneShot = (text: string) => renderToStaticMarkup(createElement(Markdown, { text }));
const inPieces = (text: string) => renderToStaticMarkup(createElement(ReplyMarkdown, { text }));

/** A long reply of the kinds of blocks a model writes. */
function longReply(sections: number): string {
  const parts = ['# 回答'];
  for (let n = 1; n <= sections; n++) {
    parts.push(`## 第 ${n} 节`);
    parts.push(`第 ${n} 段，含有**加粗**、*斜体*、\`代码\`和[链接](https://example.com/${n})。`.repeat(3));
    parts.push('- 要点一\n- 要点二\n\n- 松散的要点\n\n  续行');
    if (n % 3 === 0) parts.push('| 列一 | 列二 |\n|---|---|\n| 甲 | 乙 |');
    if (n % 4 === 0) parts.push('```js\nconst a = ' + n + ';\n\n```python\nconsole.log(a);\n```');
    if (n % 5 === 0) parts.push('> 引用\n>\n> 第二段');
    if (n % 6 === 0) parts.push('1. 一\n2. 二\n\n10. 十');
  }
  return parts.join('\n\n');
}

const filler = '# 标题\n\n段落';
// The finest cut: every block apart, put together with the line break ReplyMarkdown puts between.
const blockByBlock = (text: string) => groupMarkdownBlocks(text, 1).map(oneShot).join('\n');

describe('a reply drawn in pieces', () => {
  it('makes the same page as the whole for a long reply', () => {
    const text = longReply(30);
    expect(groupMarkdownBlocks(text, 600).length).toBeGreaterThan(10);
    expect(inPieces(text)).toBe(oneShot(text));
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
  ])('cuts only where the blocks apart make the same page as the whole: %s', (_name, text) => {
    expect(groupMarkdownBlocks(text, 1).length).toBeGreaterThan(2);
    expect(blockByBlock(text)).toBe(oneShot(text));
  });

  it('draws a reply with a footnote whole', () => {
    const text = filler + '\n\n见注[^1]。\n\n[^1]: 注释';
    expect(groupMarkdownBlocks(text, 1)).toEqual([text]);
    expect(inPieces(text)).toBe(oneShot(text));
  });

  it('keeps the pieces already drawn while the reply grows, and ends as a one-shot drawing', async () => {
    const text = longReply(12);
    const container = document.createElement('div');
    const root = createRoot(container);
    let firstNode: Element | null = null;
    for (let end = 40; end < text.length; end += 97) {
      await act(async () => root.render(createElement(ReplyMarkdown, { text: text.slice(0, end) + '▌' })));
      if (end > 2000 && firstNode === null) firstNode = container.firstElementChild;
    }
    await act(async () => root.render(createElement(ReplyMarkdown, { text })));
    expect(firstNode).not.toBeNull();
    expect(container.firstElementChild).toBe(firstNode);
    expect(container.innerHTML).toBe(oneShot(text));
    await act(async () => root.unmount());
  });
});
