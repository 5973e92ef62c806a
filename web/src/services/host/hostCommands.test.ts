import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const { listThemes, getThemeDetail, gzhRender, gzhWrapPreview, lumoraPlan } = await import('./hostCommands');

beforeEach(() => fake.reset());

describe('engine command wrappers', () => {
  it.each([
    ['list_themes', () => listThemes(), {}],
    ['get_theme_detail', () => getThemeDetail('zuvi-ink'), { themeId: 'zuvi-ink' }],
    ['gzh_wrap_preview', () => gzhWrapPreview('<p>a</p>', 'T'), { html: '<p>a</p>', title: 'T' }],
    ['lumora_plan', () => lumoraPlan({ category: 'c', density: 1, prefer_swiss: false, title: 't' }),
      { args: { category: 'c', density: 1, prefer_swiss: false, title: 't' } }],
  ])('%s is called with its argument keys and answers as the host does', async (command, call, args) => {
    fake.handlers.set(command, () => ({ answer: command }));
    await expect(call()).resolves.toEqual({ answer: command });
    expect(fake.calls).toEqual([{ command, args }]);
  });

  it('passes gzh_render its args and a rejection text unchanged', async () => {
    fake.handlers.set('gzh_render', () => {
      throw 'invalid args `args` for command `gzh_render`';
    });
    const args = {
      markdown: '# a', theme_id: 't', keyword_mode: 'ai', author: '', bio: '',
      fullwidth_punct: true, auto_number: false, toc: false, ai_keywords: [],
    };
    await expect(gzhRender(args)).rejects.toBe('invalid args `args` for command `gzh_render`');
    expect(fake.calls[0]).toEqual({ command: 'gzh_render', args: { args } });
  });

  it('gives null for a theme id that names no theme', async () => {
    fake.handlers.set('get_theme_detail', () => null);
    await expect(getThemeDetail('nope')).resolves.toBeNull();
  });
});
