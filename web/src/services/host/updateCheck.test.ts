import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

beforeEach(() => fake.reset());

describe('update check', () => {
  const load = async () => import('./updateCheck');

  it.each([
    ['1.2', '1.2.0', 0],
    ['1.10.0', '1.9.9', 1],
    ['0.1.1', '0.1.2', -1],
    ['1.x.3', '1.0.3', 0],
    ['2', '1.9.9', 1],
  ])('compareVersions(%s, %s) has sign %d', async (a, b, sign) => {
    const { compareVersions } = await load();
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
  });

  it.each([
    ['<a href="/o/r/releases/tag/v0.1.1">', '0.1.1', false],
    ['x releases/tag/v0.2.0 y releases/tag/v9.9.9', '0.2.0', true],
    ['releases/tag/v1.2.3-beta', '1.2.3', true],
    ['releases/tag/v1.2 then releases/tag/v0.1.10', '0.1.10', true],
  ])('page %j names %s (update: %s)', async (page, latest, hasUpdate) => {
    const { checkForUpdate } = await load();
    fake.handlers.set('fetch_text', () => page);
    await expect(checkForUpdate('https://product.test/index.html', 1234)).resolves.toEqual({ hasUpdate, latest });
    expect(fake.calls[0]).toEqual({ command: 'fetch_text', args: { url: 'https://product.test/index.html?_=1234' } });
  });

  it('fails when the page names no three-part version', async () => {
    const { checkForUpdate } = await load();
    fake.handlers.set('fetch_text', () => '<html>404 releases/tag/v1.2</html>');
    await expect(checkForUpdate('https://product.test/index.html')).rejects.toThrow('无法从产品页解析版本信息');
  });

  it('passes a refused fetch on', async () => {
    const { checkForUpdate } = await load();
    fake.handlers.set('fetch_text', () => {
      throw '连接失败: x';
    });
    await expect(checkForUpdate('https://product.test/index.html')).rejects.toBe('连接失败: x');
  });

  it('does nothing without a product page setting', async () => {
    const { checkForUpdate } = await load();
    await expect(checkForUpdate('')).resolves.toBeNull();
    expect(fake.calls).toEqual([]);
  });
});
