import { afterEach, describe, expect, it, vi } from 'vitest';
import { hostDrawsOnProcessor, invoke, isDesktopHost, listen, NOT_IN_DESKTOP_HOST } from './index';
import { HOST_GLOBAL, type HostInternals } from './host';

function installHost(host: Partial<HostInternals>) {
  (globalThis as Record<string, unknown>).window = { [HOST_GLOBAL]: host };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

describe('outside the desktop host', () => {
  it('is not a desktop host and rejects with one text', async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(invoke('list_themes')).rejects.toBe(NOT_IN_DESKTOP_HOST);
    await expect(listen('llm-chunk-abc', () => {})).rejects.toBe(NOT_IN_DESKTOP_HOST);
  });

  it('does not throw when window exists without the host object', async () => {
    (globalThis as Record<string, unknown>).window = {};
    expect(isDesktopHost()).toBe(false);
    await expect(invoke('list_themes')).rejects.toBe(NOT_IN_DESKTOP_HOST);
  });
});

describe('inside the desktop host', () => {
  it('tells whether drawing runs on the processor only when the host says so', () => {
    const cases: [Partial<HostInternals> | undefined, boolean][] = [
      [undefined, false],
      [{}, false],
      [{ drawsOnProcessor: false }, false],
      [{ drawsOnProcessor: 'true' as unknown as boolean }, false],
      [{ drawsOnProcessor: true }, true],
    ];
    for (const [host, expected] of cases) {
      if (host) installHost(host);
      else delete (globalThis as Record<string, unknown>).window;
      expect(hostDrawsOnProcessor()).toBe(expected);
    }
  });

  it('passes name and arguments and resolves with the result', async () => {
    const calls: unknown[] = [];
    installHost({ invoke: (c, a) => (calls.push([c, a]), Promise.resolve([1, 2])) });
    expect(isDesktopHost()).toBe(true);
    await expect(invoke('get_theme_detail', { themeId: 'x' })).resolves.toEqual([1, 2]);
    expect(calls).toEqual([['get_theme_detail', { themeId: 'x' }]]);
  });

  it('sends an empty argument object when none is given', async () => {
    const seen: unknown[] = [];
    installHost({ invoke: (_c, a) => (seen.push(a), Promise.resolve(null)) });
    await invoke('list_themes');
    expect(seen).toEqual([{}]);
  });

  it('turns every rejection into one text', async () => {
    installHost({ invoke: () => Promise.reject(new Error('boom')) });
    await expect(invoke('x')).rejects.toBe('boom');
    installHost({ invoke: () => Promise.reject('请求地址格式无效') });
    await expect(invoke('x')).rejects.toBe('请求地址格式无效');
    installHost({
      invoke: () => {
        throw new TypeError('cyclic');
      },
    });
    await expect(invoke('x')).rejects.toBe('cyclic');
  });

  it('listens and unlistens once', async () => {
    const unlisten = vi.fn();
    let handler: ((p: unknown) => void) | undefined;
    installHost({
      listen: (_e, h) => ((handler = h), 7),
      unlisten,
    });
    const got: unknown[] = [];
    const stop = await listen<string>('llm-chunk-abcd1234', (p) => got.push(p));
    handler!('hello');
    expect(got).toEqual(['hello']);
    stop();
    stop();
    expect(unlisten).toHaveBeenCalledTimes(1);
    expect(unlisten).toHaveBeenCalledWith(7);
  });
});
