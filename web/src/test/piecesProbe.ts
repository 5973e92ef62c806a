// Test support: a reply's page drawn in pieces by `useMarkdownPieces`, mounted in the
// document, and whether it shows the whole text yet; the renderer's one-shot drawing to compare it
// with; and a long reply of the kinds of blocks a model writes.
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { mount } from './react';
import { until } from './until';
import { Markdown, useMarkdownPieces } from '../screens/inspiration/ChatBubble';

export const oneShot = (text: string) => renderToStaticMarkup(createElement(Markdown, { text }));

export function longReply(sections: number): string {
  const parts = ['# 回答'];
  for (let n = 1; n <= sections; n++) {
    parts.push(`## 第 ${n} 节`);
    parts.push(`第 ${n} 段，含有**加粗**、*斜体*、\`代码\`和[链接](https://example.com/${n})。`.repeat(3));
    parts.push('- 要点一\n- 要点二\n\n- 松散的要点\n\n  续行');
    if (n % 3 === 0) parts.push('| 列一 | 列二 |\n|---|---|\n| 甲 | 乙 |');
    if (n % 4 === 0) parts.push('```js\nconst a = ' + n + ';\n\n```python\nconsole.log(a);\n```');
    if (n % 5 === 0) parts.push('> 引用\n>\n> > 嵌套\n>\n> 第二段');
    if (n % 6 === 0) parts.push('1. 一\n2. 二\n\n10. 十');
  }
  return parts.join('\n\n');
}

function Probe({ text, streaming }: { text: string; streaming: boolean }) {
  const { page, complete } = useMarkdownPieces(text, streaming);
  return createElement('div', { 'data-complete': String(complete) }, page);
}

/** With `streaming`, the text is a reply still coming in. */
export async function mountPieces(text: string, streaming = false) {
  const view = await mount(createElement(Probe, { text, streaming }));
  const probe = () => view.container.firstElementChild as HTMLElement;
  return {
    probe,
    render: (next: string, still = streaming) => view.render(createElement(Probe, { text: next, streaming: still })),
    // Lets the drawing go on task after task until the whole text is on the page.
    finish: () => until(() => probe().dataset.complete === 'true'),
    unmount: () => view.unmount(),
  };
}
