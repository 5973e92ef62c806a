// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../test/fakeBridge';
import { mount, unmountAll } from '../test/react';

vi.mock('../bridge', async () => (await import('../test/fakeBridge')).bridgeModule);
vi.mock('../services/host/updateCheck', () => ({ checkForUpdate: async () => null }));

const { App } = await import('./App');
const { CLOSE_REQUESTED_EVENT, CLOSE_WAIT_MS } = await import('./closeGuard');
const { trackWrite } = await import('../services/stores/pendingWrites');
const { setArticleText, useArticleSession } = await import('../screens/article/session');
const { MARKDOWN_DRAFT_KEY, SAMPLE_ARTICLE } = await import('../screens/article/draft');

let container: HTMLElement;

const commands = (name: string) => fake.calls.filter((c) => c.command === name);
const buttonByText = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement;
const dialog = () => container.querySelector('[role="dialog"]');
const requestClose = () => act(async () => fake.emit(CLOSE_REQUESTED_EVENT, null));

async function mountApp() {
  ({ container } = await mount(createElement(App)));
}

beforeEach(() => {
  fake.reset();
  localStorage.clear();
  useArticleSession.setState({ text: null, saved: '' });
  fake.handlers.set('window:guard_close', () => null);
  fake.handlers.set('window:destroy', () => null);
});
afterEach(async () => {
  await unmountAll();
  vi.restoreAllMocks();
});

describe('closing the window with unsaved article text', () => {
  it('the host is guarded exactly while the article holds unsaved text', async () => {
    await mountApp();
    expect(commands('window:guard_close').map((c) => c.args)).toEqual([{ guarded: false }]);
    await act(async () => {
      useArticleSession.setState({ text: SAMPLE_ARTICLE, saved: SAMPLE_ARTICLE });
      setArticleText('# 改过');
    });
    await act(async () => setArticleText('# 又改过'));
    await act(async () => setArticleText(SAMPLE_ARTICLE));
    expect(commands('window:guard_close').map((c) => c.args)).toEqual([{ guarded: false }, { guarded: true }, { guarded: false }]);
  });

  it('without unsaved text a close request closes at once', async () => {
    await mountApp();
    await requestClose();
    expect(dialog()).toBeNull();
    expect(commands('window:destroy')).toHaveLength(1);
  });

  it.each([
    ['保存', '# 改过', 1],
    ['不保存', null, 1],
    ['取消', null, 0],
  ])('asks; "%s" leaves the draft %s and closes %i time(s)', async (choice, draft, closes) => {
    await mountApp();
    await act(async () => {
      useArticleSession.setState({ text: '# 改过', saved: SAMPLE_ARTICLE });
    });
    await requestClose();
    expect(dialog()!.textContent).toContain('文章有未保存的修改');
    await act(async () => buttonByText(choice).click());
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBe(draft);
    expect(commands('window:destroy')).toHaveLength(closes);
  });

  it('a Save that storage refuses says so, keeps the window open and the text unsaved', async () => {
    await mountApp();
    await act(async () => {
      useArticleSession.setState({ text: '# 改过', saved: SAMPLE_ARTICLE });
    });
    await requestClose();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    await act(async () => buttonByText('保存').click());
    expect(container.querySelector('[data-testid="unsaved-failure"]')!.textContent).toBe('保存失败: QuotaExceededError: The quota has been exceeded.');
    expect(dialog()).not.toBeNull();
    expect(commands('window:destroy')).toHaveLength(0);
    expect(useArticleSession.getState().text).toBe('# 改过');
  });
});

describe('closing the window while a write is under way', () => {
  /** A write that lands when `land` is called. */
  function pendingWrite() {
    let land = () => undefined as void;
    void trackWrite(new Promise<void>((resolve) => (land = resolve)));
    return () => act(async () => land());
  }

  it('is guarded while the write is pending and closes once it has landed', async () => {
    await mountApp();
    let land!: () => Promise<void>;
    await act(async () => {
      land = pendingWrite();
    });
    expect(commands('window:guard_close').map((c) => c.args)).toEqual([{ guarded: false }, { guarded: true }]);
    await requestClose();
    expect(commands('window:destroy')).toHaveLength(0);
    await land();
    expect(commands('window:destroy')).toHaveLength(1);
    expect(commands('window:guard_close').map((c) => c.args).at(-1)).toEqual({ guarded: false });
  });

  it('closes after CLOSE_WAIT_MS when a write never lands', async () => {
    await mountApp();
    vi.useFakeTimers();
    let land!: () => Promise<void>;
    try {
      await act(async () => {
        land = pendingWrite();
      });
      await requestClose();
      await act(async () => vi.advanceTimersByTime(CLOSE_WAIT_MS - 1));
      expect(commands('window:destroy')).toHaveLength(0);
      await act(async () => vi.advanceTimersByTime(1));
      expect(commands('window:destroy')).toHaveLength(1);
    } finally {
      vi.useRealTimers();
      await land();
    }
  });
});
