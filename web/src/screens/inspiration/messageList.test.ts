// @vitest-environment jsdom
import { act, createElement } from 'react';
import { describe, expect, it } from 'vitest';
import type { ChatMessage } from '../../services/llm/types';
import { mount } from '../../test/react';
import MessageList from './MessageList';

describe('the conversation follows its bottom', () => {
  it('while the user has not scrolled up, and again from a new prompt', async () => {
    const listOf = (messages: ChatMessage[], streamingText: string, sending: boolean) =>
      createElement(MessageList, { messages, streamingText, sending, onRedo: () => undefined });
    const asked: ChatMessage[] = [{ role: 'user', content: '写一篇长文' }];
    const view = await mount(listOf(asked, '# 开始', true));
    const { container } = view;
    const show = (messages: ChatMessage[], streamingText: string, sending: boolean) => view.render(listOf(messages, streamingText, sending));
    // A stand-in for the layout jsdom does not do: the list is as tall as its text.
    const list = container.querySelector<HTMLElement>('.inspiration-messages')!;
    let top = 0;
    Object.defineProperty(list, 'scrollHeight', { get: () => list.textContent!.length * 10 });
    Object.defineProperty(list, 'clientHeight', { get: () => 100 });
    Object.defineProperty(list, 'scrollTop', { get: () => top, set: (v: number) => (top = Math.min(v, list.scrollHeight - 100)) });
    const atBottom = () => top === list.scrollHeight - 100;

    await show(asked, '# 开始\n\n第一段，很长的一段。', true);
    expect(atBottom()).toBe(true);

    top = 20;
    await act(async () => list.dispatchEvent(new Event('scroll')));
    await show(asked, '# 开始\n\n第一段，很长的一段。\n\n第二段。', true);
    expect(top).toBe(20);
    const replied: ChatMessage[] = [...asked, { role: 'assistant', content: '# 开始\n\n第一段，很长的一段。\n\n第二段。' }];
    await show(replied, '', false);
    expect(top).toBe(20);

    // Scrolled back down, it follows again what is drawn at the end.
    top = list.scrollHeight - 130;
    await act(async () => list.dispatchEvent(new Event('scroll')));
    const longer: ChatMessage[] = [asked[0], { role: 'assistant', content: '<think>想过</think>' + replied[1].content + '\n\n第三段，最后画出。' }];
    await show(longer, '', false);
    expect(atBottom()).toBe(true);

    // The user opening the think box of the finished reply keeps the list where it is.
    top = list.scrollHeight - 110;
    const place = top;
    await act(async () => container.querySelector<HTMLButtonElement>('.chat-thinking-head')!.click());
    expect(container.querySelector('.chat-thinking-body')).not.toBeNull();
    expect(top).toBe(place);

    top = 0;
    await act(async () => list.dispatchEvent(new Event('scroll')));
    await show([...replied, { role: 'user', content: '再来' }, { role: 'assistant', content: '好' }, { role: 'user', content: '还要' }], '', true);
    expect(atBottom()).toBe(true);
    await view.unmount();
  });
  it('keeps the bottom in view when the window shrinks, unless the user has scrolled up', async () => {
    const watchers: Array<() => void> = [];
    const saved = globalThis.ResizeObserver;
    globalThis.ResizeObserver = class {
      constructor(private readonly run: () => void) {}
      observe() {
        watchers.push(this.run);
      }
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
    try {
      const messages: ChatMessage[] = [
        { role: 'user', content: '写一篇长文' },
        { role: 'assistant', content: '# 开始\n\n第一段，很长的一段。\n\n第二段。' },
      ];
      const view = await mount(createElement(MessageList, { messages, streamingText: '', sending: false, onRedo: () => undefined }));
      const { container } = view;
      const list = container.querySelector<HTMLElement>('.inspiration-messages')!;
      let top = 0;
      let height = 400;
      Object.defineProperty(list, 'scrollHeight', { get: () => 500 });
      Object.defineProperty(list, 'clientHeight', { get: () => height });
      Object.defineProperty(list, 'scrollTop', { get: () => top, set: (v: number) => (top = Math.min(v, 500 - height)) });
      const resize = (to: number) => act(async () => ((height = to), watchers.forEach((run) => run())));
      expect(watchers.length).toBeGreaterThan(0);

      top = 100;
      await resize(200);
      expect(top).toBe(300);

      top = 0;
      await act(async () => list.dispatchEvent(new Event('scroll')));
      await resize(150);
      expect(top).toBe(0);
      await view.unmount();
    } finally {
      globalThis.ResizeObserver = saved;
    }
  });
});
