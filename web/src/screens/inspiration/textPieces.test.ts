// @vitest-environment jsdom
import { act, createElement } from 'react';
import { describe, expect, it } from 'vitest';
import { mount } from '../../test/react';
import { oneShot } from '../../test/piecesProbe';
import { until } from '../../test/until';
import { ChatBubble } from './ChatBubble';
import { networkAddress } from './ChatPicture';
import { LongText } from './LongText';
import { cutTextPieces, LONG_MESSAGE_CHARS, PIECED_MESSAGE_CHARS, textOffset } from './textPieces';

describe('the pieces of a long text', () => {
  it.each([
    ['lines', 'a line of words\n'.repeat(2000), (p: string) => p.endsWith('\n')],
    ['one line of words', 'word '.repeat(4000), (p: string) => p.endsWith(' ')],
    ['no break at all', 'x'.repeat(20001), (p: string) => p.length === 4000],
    ['pairs of surrogates', '😀'.repeat(10001), (p: string) => !/[\ud800-\udbff]$/.test(p)],
  ])('put together give the text again, each cut at its best place: %s', (_name, text, cutWell) => {
    const pieces = cutTextPieces(text, 4000);
    expect(pieces.join('')).toBe(text);
    expect(pieces.length).toBeGreaterThan(2);
    expect(pieces.every((p) => p.length <= 4000 && p.length > 0)).toBe(true);
    expect(pieces.slice(0, -1).every(cutWell)).toBe(true);
  });

  it('maps a selection point to the place in the whole text', () => {
    const box = document.createElement('div');
    for (const piece of ['abc\n', 'def\n', 'gh']) box.append(Object.assign(document.createElement('div'), { textContent: piece }));
    const starts = [0, 4, 8];
    expect(textOffset(box, box, 0, starts, 10)).toBe(0);
    expect(textOffset(box, box, 3, starts, 10)).toBe(10);
    expect(textOffset(box, box.children[1].firstChild!, 2, starts, 10)).toBe(6);
    expect(textOffset(box, box.children[2], 1, starts, 10)).toBe(10);
    expect(textOffset(box, box.children[1], 0, starts, 10)).toBe(4);
  });
});

describe('a copy of a selection that meets a long text', () => {
  const copy = () => {
    const data = new Map<string, string>();
    const event = Object.assign(new Event('copy', { bubbles: true, cancelable: true }), {
      clipboardData: { setData: (type: string, value: string) => data.set(type, value) },
    });
    document.dispatchEvent(event);
    return { text: data.get('text/plain'), prevented: event.defaultPrevented };
  };
  const select = (from: Node, fromOffset: number, to: Node, toOffset: number) => {
    const range = document.createRange();
    range.setStart(from, fromOffset);
    range.setEnd(to, toOffset);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
  };

  it('carries the text itself, also with what is selected around it, and leaves other copies alone', async () => {
    const text = 'line of words\n'.repeat(600);
    const view = await mount(createElement('div', null, createElement('p', null, 'before'), createElement(LongText, { text }), createElement('p', null, 'after')));
    const [before, after] = view.container.querySelectorAll('p');
    const pieces = view.container.querySelectorAll('.chat-text-piece');
    expect(pieces.length).toBe(3);
    const second = pieces[1].firstChild!;
    const start = pieces[0].textContent!.length;

    select(pieces[0].firstChild!, 5, second, 4);
    expect(copy()).toEqual({ text: text.slice(5, start + 4), prevented: true });
    select(before.firstChild!, 2, second, 4);
    expect(copy()).toEqual({ text: 'fore\n' + text.slice(0, start + 4), prevented: true });
    select(second, 4, after.firstChild!, 3);
    expect(copy()).toEqual({ text: text.slice(start + 4) + '\naft', prevented: true });
    // The selection is as the user made it afterwards.
    expect(getSelection()!.toString().endsWith('aft')).toBe(true);
    select(after.firstChild!, 0, after.firstChild!, 3);
    expect(copy()).toEqual({ text: undefined, prevented: false });
    await view.unmount();
  });
});

describe('a user message by its length', () => {
  const html = async (text: string) => {
    const view = await mount(createElement(ChatBubble, { message: { role: 'user', content: text } }));
    const bubble = () => view.container.querySelector('.chat-user-bubble')!;
    return { bubble, view };
  };
  const markdown = (chars: number) => ('# 标题\n\n**加粗**与`代码`。\n\n' + '- 要点\n'.repeat(chars)).slice(0, chars).trimEnd();

  it('is drawn as Markdown at once up to its limit, and in pieces to the same page beyond it', async () => {
    for (const text of [markdown(PIECED_MESSAGE_CHARS), markdown(PIECED_MESSAGE_CHARS * 3)]) {
      const { bubble, view } = await html(text);
      await until(() => bubble().innerHTML === oneShot(text));
      expect(bubble().querySelector('h1')?.textContent).toBe('标题');
      await view.unmount();
    }
  });

  it('is shown as its own text past the long limit', async () => {
    const text = markdown(LONG_MESSAGE_CHARS + 1);
    const { bubble, view } = await html(text);
    expect(bubble().querySelector('h1')).toBeNull();
    expect(bubble().textContent).toBe(text);
    expect(bubble().querySelectorAll('.chat-text-piece').length).toBe(cutTextPieces(text).length);
    await view.unmount();
  });
});

describe('a picture in a chat message', () => {
  it.each([
    ['https://pixel.example.com:8443/a.png?q=1', 'pixel.example.com:8443'],
    ['http://example.org/b.gif', 'example.org'],
    ['', null],
    ['data:image/png;base64,AAAA', null],
    ['qv-image://abc', null],
  ])('%s is from the network host %s', (src, host) => {
    expect(networkAddress(src)?.host ?? null).toBe(host);
  });

  it('waits for a click before it is loaded', async () => {
    const text = '看 ![图](https://pixel.example.com/a.png) 和 ![内嵌](data:image/png;base64,AAAA)';
    const view = await mount(createElement(ChatBubble, { message: { role: 'user', content: text } }));
    const button = view.container.querySelector<HTMLButtonElement>('.chat-remote-picture')!;
    expect(button.textContent).toBe('网络图片（pixel.example.com），点击加载');
    expect([...view.container.querySelectorAll('img')].map((i) => i.getAttribute('src'))).toEqual(['']);
    button.click();
    await until(() => view.container.querySelectorAll('img').length === 2);
    expect(view.container.querySelector('img')!.getAttribute('src')).toBe('https://pixel.example.com/a.png');
    await view.unmount();
  });

  it.each([
    ['https://pixel.example.com/a.png', 'button', '网络图片（pixel.example.com），点击加载'],
    ['http://asset.localhost/a.png', 'button', '网络图片（asset.localhost），点击加载'],
    ['http://127.0.0.1:8080/a.png', 'note', '网络图片（127.0.0.1:8080）无法显示：只能加载 https 地址的图片'],
    ['http://asset.localhost:8080/a.png', 'note', '网络图片（asset.localhost:8080）无法显示：只能加载 https 地址的图片'],
    ['http://example.org/b.gif', 'note', '网络图片（example.org）无法显示：只能加载 https 地址的图片'],
  ])('at %s, inside a link, stands as a %s', async (src, kind, text) => {
    const view = await mount(createElement(ChatBubble, { message: { role: 'user', content: `[![图](${src})](https://page.example.com/)` } }));
    const link = view.container.querySelector('a')!;
    const button = link.querySelector<HTMLButtonElement>('.chat-remote-picture');
    const note = link.querySelector('.chat-picture-unloadable');
    expect((kind === 'button' ? button : note)?.textContent).toBe(text);
    expect(kind === 'button' ? note : button).toBeNull();
    if (button) {
      // The click asks for the picture and is kept from the link.
      const click = new MouseEvent('click', { bubbles: true, cancelable: true });
      await act(async () => {
        button.dispatchEvent(click);
      });
      expect(click.defaultPrevented).toBe(true);
      expect(link.querySelector('img')?.getAttribute('src')).toBe(src);
    }
    expect(link.querySelectorAll('img').length).toBe(kind === 'button' ? 1 : 0);
    await view.unmount();
  });
});
