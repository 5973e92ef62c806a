// @vitest-environment jsdom
import { act, createElement, Fragment, useLayoutEffect } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { until } from '../test/until';
import { fake } from '../test/fakeBridge';
import { click, mount, unmountAll, type View } from '../test/react';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).bridgeModule);
const updateMock = vi.hoisted(() => ({ result: null as unknown, fail: false, calls: 0 }));
vi.mock('../services/host/updateCheck', () => ({
  checkForUpdate: async () => {
    updateMock.calls++;
    if (updateMock.fail) throw new Error('无法从产品页解析版本信息');
    return updateMock.result;
  },
}));
vi.mock('../services/llm/llmEndpoints', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  PRODUCT_PAGE_URL: 'https://product.test/index.html',
}));

let view: View;
let container: HTMLElement;

async function mountApp() {
  vi.resetModules();
  const { App } = await import('./App');
  const stores = {
    settings: (await import('../services/stores/settingsStore')).useSettingsStore,
    language: (await import('../services/stores/languageStore')).useLanguageStore,
  };
  view = await mount(createElement(App));
  container = view.container;
  return stores;
}

const byTitle = (title: string) => container.querySelector(`button[title="${title}"]`) as HTMLButtonElement;
const byTestId = (id: string) => container.querySelector(`[data-testid="${id}"]`) as HTMLElement;
const navLabels = () => [...container.querySelectorAll('nav button')].map((b) => b.textContent);

// The first import transforms the whole page (every screen and dialog); done once here, it is
// not charged to the first test when many test files run side by side.
beforeAll(async () => {
  await import('./App');
});

beforeEach(() => {
  fake.reset();
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
  updateMock.result = null;
  updateMock.fail = false;
  updateMock.calls = 0;
});
afterEach(async () => {
  await unmountAll();
  vi.useRealTimers();
});

describe('application shell', () => {
  it('starts on the inspiration screen, dark and in Chinese', async () => {
    await mountApp();
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    expect(byTestId('drag-area').textContent).toBe('Quorvel');
    expect(navLabels()).toEqual(['💡灵感', '🗃️素材', '📝图文', '🖼️卡片']);
    expect(container.querySelector('nav button[aria-pressed="true"]')?.textContent).toBe('💡灵感');
    expect(container.querySelector('[data-screen]')?.getAttribute('data-screen')).toBe('inspiration');
    expect(byTitle('Switch to English').querySelector('img')?.getAttribute('src')).toBe('/flag-us.svg');
    expect(byTitle('切换浅色').textContent).toBe('☀️');
    expect(byTitle('设置').textContent).toBe('⚙️');
    expect(byTitle('Buy me tokens').getAttribute('aria-label')).toBe('Buy me tokens');
  });

  it('has the stored colour theme on the document in the commit that first shows the shell', async () => {
    localStorage.setItem('quorvel-config', JSON.stringify({ state: { theme: 'light' }, version: 0 }));
    vi.resetModules();
    const { App } = await import('./App');
    // A sibling after the shell: its layout effect runs in the same commit, after the shell's
    // and before any effect that waits for the first paint.
    let seen: string | null = null;
    const Probe = () => {
      useLayoutEffect(() => {
        seen = document.documentElement.getAttribute('data-theme');
      }, []);
      return null;
    };
    await mount(createElement(Fragment, null, createElement(App), createElement(Probe)));
    expect(seen).toBe('light');
  });

  it('switches the colour theme through the store and the data-theme attribute', async () => {
    const { settings } = await mountApp();
    await click(byTitle('切换浅色'));
    expect(settings.getState().theme).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(byTitle('切换深色').textContent).toBe('🌙');
    expect(JSON.parse(localStorage.getItem('quorvel-config')!).state.theme).toBe('light');
  });

  it('switches the language and keeps it across a restart', async () => {
    await mountApp();
    await click(byTitle('Switch to English'));
    expect(navLabels()).toEqual(['💡Inspire', '🗃️Materials', '📝Article', '🖼️Cards']);
    expect(byTitle('切换到中文').querySelector('img')?.getAttribute('src')).toBe('/flag-cn.svg');
    expect(byTitle('Light mode')).not.toBeNull();
    await view.unmount();
    await mountApp();
    expect(navLabels()).toEqual(['💡Inspire', '🗃️Materials', '📝Article', '🖼️Cards']);
  });

  it('says in the page language when a title-bar change could not be kept, until a later write of it lands', async () => {
    const { settings } = await mountApp();
    const notice = () => byTestId('storage-notice')?.querySelector('span')?.textContent ?? null;
    const refusing = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(notice()).toBeNull();
    await click(byTitle('切换浅色'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(notice()).toBe('本程序的存储空间已满：这项更改没有保存，重启后会丢失。请删除不用的草稿或卡片后再试。');
    await click(byTitle('Switch to English'));
    expect(notice()).toBe(
      "The program's storage is full: this change was not kept and will be lost on restart. Remove drafts or cards you no longer need and try again.",
    );
    // Closed, it stays closed until another change is refused.
    await click(byTestId('storage-notice').querySelector('button')!);
    expect(notice()).toBeNull();
    await click(byTitle('Dark mode'));
    expect(notice()).not.toBeNull();
    refusing.mockRestore();
    // The theme's store is kept again; the language still is not.
    await click(byTitle('Light mode'));
    expect(JSON.parse(localStorage.getItem('quorvel-config')!).state.theme).toBe('light');
    expect(notice()).not.toBeNull();
    await click(byTitle('切换到中文'));
    expect(notice()).toBeNull();
    expect(settings.getState().theme).toBe('light');
  });

  it('shows one screen at a time', async () => {
    await mountApp();
    const buttons = container.querySelectorAll('nav button');
    await click(buttons[2]);
    expect([...container.querySelectorAll('[data-screen]')].map((e) => e.getAttribute('data-screen'))).toEqual(['gzh']);
    await click(buttons[3]);
    expect([...container.querySelectorAll('[data-screen]')].map((e) => e.getAttribute('data-screen'))).toEqual(['card']);
  });

  it('sends the window controls and dragging to the host', async () => {
    await mountApp();
    fake.calls = [];
    await click(byTestId('window-minimize'));
    await click(byTestId('window-maximize'));
    await click(byTestId('window-close'));
    await act(async () => byTestId('drag-area').dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
    expect(fake.calls.map((c) => c.command)).toEqual([
      'window:minimize',
      'window:toggle_maximize',
      'window:close',
      'window:start_dragging',
    ]);
    expect(byTestId('window-close').textContent).toBe('✕');
  });

  it('loads the stored keys once inside the host', async () => {
    fake.handlers.set('llm_get_key', ({ provider }) => (provider === 'ollama' ? 'k-ollama' : null));
    const { settings } = await mountApp();
    await until(() => settings.getState().providerConfigs.ollama?.apiKey === 'k-ollama');
    expect(fake.calls.filter((c) => c.command === 'llm_get_key')).toHaveLength(13);
  });

  it('loads no key outside the host', async () => {
    fake.desktop = false;
    await mountApp();
    expect(fake.calls).toEqual([]);
  });

  it('shows the update notice 5 s after start when a newer version exists', async () => {
    vi.useFakeTimers();
    updateMock.result = { hasUpdate: true, latest: '0.2.0' };
    await mountApp();
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await act(async () => vi.advanceTimersByTime(4999));
    expect(updateMock.calls).toBe(0);
    await act(async () => vi.advanceTimersByTime(1));
    expect(updateMock.calls).toBe(1);
    const notice = [...container.querySelectorAll('button')].find((b) => b.textContent === '↑ v0.2.0 可更新');
    expect(notice).toBeDefined();
    await click(notice!);
    expect(open).toHaveBeenCalledWith('https://product.test/index.html', '_blank');
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(updateMock.calls).toBe(1);
  });

  it.each([
    ['no newer version', false, { hasUpdate: false, latest: '0.1.1' }],
    ['a failed check', true, null],
  ])('shows no notice after %s', async (_label, fail, result) => {
    vi.useFakeTimers();
    updateMock.fail = fail;
    updateMock.result = result;
    await mountApp();
    await act(async () => vi.advanceTimersByTime(5000));
    expect(updateMock.calls).toBe(1);
    expect([...container.querySelectorAll('button')].some((b) => b.textContent?.startsWith('↑'))).toBe(false);
  });
});

describe('materials output', () => {
  const route = async () => (await import('./materialsRoute')).routeMaterialsOutput;
  let handOverArticle: (markdown: string) => unknown;
  beforeEach(async () => {
    const session = await import('../screens/article/session');
    handOverArticle = session.handOverArticle;
    session.useArticleSession.setState({ text: null, saved: '' });
  });
  const targetsFor = (answer?: boolean) => {
    const shown: string[] = [];
    const sources: string[] = [];
    const asked: number[] = [];
    const targets = {
      showScreen: (s: string) => shown.push(s),
      setArticle: handOverArticle,
      setCardSource: (m: string) => sources.push(m),
      confirmReplaceDraft: async () => (asked.push(1), answer ?? true),
    };
    return { shown, sources, asked, targets };
  };

  it('replaces the article draft and shows the article screen, or hands cards their source', async () => {
    const routeMaterialsOutput = await route();
    localStorage.setItem('quorvel-markdown-draft', 'old draft');
    const { shown, sources, targets } = targetsFor(true);
    await routeMaterialsOutput('# new', 'article', targets);
    expect(localStorage.getItem('quorvel-markdown-draft')).toBe('# new');
    await routeMaterialsOutput('cards text', 'card', targets);
    expect(localStorage.getItem('quorvel-markdown-draft')).toBe('# new');
    expect(shown).toEqual(['gzh', 'card']);
    expect(sources).toEqual(['cards text']);
  });

  it.each([
    ['no draft', null, false],
    ['a blank draft', '  \n', false],
    ['the same text', '# notes', false],
    ['a different draft', 'my article', true],
  ])('asks before replacing only when the draft holds other text: %s', async (_label, draft, asks) => {
    const routeMaterialsOutput = await route();
    if (draft !== null) localStorage.setItem('quorvel-markdown-draft', draft);
    const { asked, shown, targets } = targetsFor(true);
    await routeMaterialsOutput('# notes', 'article', targets);
    expect(asked.length).toBe(asks ? 1 : 0);
    expect(shown).toEqual(['gzh']);
  });

  it('changes nothing when the user cancels', async () => {
    const routeMaterialsOutput = await route();
    localStorage.setItem('quorvel-markdown-draft', 'my article');
    const { shown, targets } = targetsFor(false);
    await routeMaterialsOutput('# notes', 'article', targets);
    expect(localStorage.getItem('quorvel-markdown-draft')).toBe('my article');
    expect(shown).toEqual([]);
  });

  it('asks through the native question box in the page language', async () => {
    const routeMaterialsOutput = await route();
    localStorage.setItem('quorvel-markdown-draft', 'my article');
    fake.dialogAsk.mockResolvedValue(false);
    const shown: string[] = [];
    await routeMaterialsOutput('# notes', 'article', { showScreen: (s) => shown.push(s), setArticle: handOverArticle, setCardSource: () => {} });
    expect(fake.dialogAsk).toHaveBeenCalledWith(expect.stringContaining('替换'), expect.objectContaining({ okLabel: '替换(_R)', cancelLabel: '取消(_C)' }));
    expect(shown).toEqual([]);
  });

  it('shows the notes as the unsaved article when storage refuses the draft', async () => {
    const routeMaterialsOutput = await route();
    const { useArticleSession, hasUnsavedArticle } = await import('../screens/article/session');
    const { shown, targets } = targetsFor(true);
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      await routeMaterialsOutput('# notes', 'article', targets);
    } finally {
      setItem.mockRestore();
    }
    expect(shown).toEqual(['gzh']);
    expect(useArticleSession.getState().text).toBe('# notes');
    expect(hasUnsavedArticle()).toBe(true);
  });

  it('asks about unsaved edits in the editor, not only about the stored draft', async () => {
    const routeMaterialsOutput = await route();
    const { setArticleText } = await import('../screens/article/session');
    localStorage.setItem('quorvel-markdown-draft', '# notes');
    setArticleText('# notes, edited but not saved');
    const { asked, shown, targets } = targetsFor(false);
    await routeMaterialsOutput('# notes', 'article', targets);
    expect(asked.length).toBe(1);
    expect(shown).toEqual([]);
  });
});

describe('useLlmChat', () => {
  it('rebuilds chat on a settings change while a running call keeps its settings', async () => {
    vi.resetModules();
    const { useLlmChat } = await import('../services/llm/llmChat');
    const { useSettingsStore } = await import('../services/stores/settingsStore');
    const { relayAnswers, sse, collect } = await import('../test/streamHelpers');
    const store = useSettingsStore.getState();
    store.setProviderConfig('openai', { apiKey: 'sk-1', baseUrl: 'https://o.test/v1', model: 'gpt-4o' });
    store.setLlmConfig({ provider: 'openai', model: 'gpt-4o' });
    const seen: unknown[] = [];
    function Probe() {
      seen.push(useLlmChat().chat);
      return null;
    }
    await mount(createElement(Probe));
    const first = seen[seen.length - 1] as ReturnType<typeof useLlmChat>['chat'];
    fake.handlers.set('llm_stream', relayAnswers([{ chunk: sse({ content: 'x' }) }, { done: true }]));
    const running = first([{ role: 'user', content: 'hi' }]);
    await act(async () => store.setProviderConfig('openai', { apiKey: 'sk-2', baseUrl: 'https://o.test/v1', model: 'gpt-4o' }));
    const second = seen[seen.length - 1] as typeof first;
    expect(second).not.toBe(first);
    await collect(running);
    await collect(second([{ role: 'user', content: 'hi' }]));
    expect(fake.calls.filter((c) => c.command === 'llm_stream').map((c) => c.args.apiKey)).toEqual(['sk-1', 'sk-2']);
  });
});
