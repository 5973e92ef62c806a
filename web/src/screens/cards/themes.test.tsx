// @vitest-environment jsdom
import { act, useState, type ReactElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';
import { mountNow, setValue, unmountAll } from '../../test/react';
import { themeMeta } from '../../test/themeMeta';
import type { ThemeMeta, ThemeMetaList } from '../../services/host/wireTypes';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const {
  CardThemeGallery,
  CustomPaletteEditor,
  cardThemeOptions,
  loadThemeCatalogue,
  paletteFromThemeDetail,
  resolveCardPalette,
  useSelectedThemeDetail,
} = await import('./themes');
const { CARD_STYLES, CARD_THEMES, DEFAULT_CUSTOM_PALETTE, cardStyleById } = await import('./vocabulary');
const { ringOffset } = await import('../../services/lib/ringGallery');

const meta = (id: string, primary = '#123456'): ThemeMeta =>
  themeMeta({
    id,
    name: 'T-' + id,
    primary,
    light_bg: '#FAFAF0',
    light_tag: '#EEEEEE',
    dark_text: '#222222',
    title_color: '#111111',
    body_color: '#444444',
    rule_color: '#DDDDDD',
    underline_css: '',
  });

const listing = (m: ThemeMeta): ThemeMetaList => ({ id: m.id, name: m.name, primary: m.primary });
// 22 themes, four of the imagery family.
const ENGINE = Array.from({ length: 22 }, (_, i) => meta(i < 18 ? 'base-' + i : 'zuvi-' + i));
const editorial = cardStyleById('editorial');
const LABELS = { cardThemes: '卡片主题', baseThemes: '基础主题', imageThemes: '意象主题' };

const allDetails = () => Object.fromEntries(ENGINE.map((m) => [m.id, m]));
const options = (details: Record<string, ThemeMeta> = allDetails(), lang = 'zh') =>
  cardThemeOptions({ style: editorial, themes: ENGINE.map(listing), details, customPalette: DEFAULT_CUSTOM_PALETTE, lang });

const render = (element: ReactElement): HTMLElement => mountNow(element).container;

beforeEach(() => fake.reset());
afterEach(unmountAll);

describe('theme options', () => {
  it('lists family default, the card palettes, every engine theme and custom', () => {
    const list = options();
    expect(list).toHaveLength(27);
    expect(list[0]).toMatchObject({ id: 'family-default', name: '跟随版式（默认）', group: 'card', palette: editorial.palette });
    expect(list.slice(1, 4).map((o) => o.id)).toEqual(CARD_THEMES.map((t) => t.id));
    expect(list.filter((o) => o.group === 'image')).toHaveLength(4);
    expect(list.filter((o) => o.group === 'base')).toHaveLength(18);
    expect(list[26]).toMatchObject({ id: 'custom', name: '自定义配色', group: 'custom', palette: DEFAULT_CUSTOM_PALETTE });
  });

  it('names the family default and custom options in English', () => {
    const list = options(allDetails(), 'en');
    expect([list[0].name, list[26].name]).toEqual(['Follow layout (default)', 'Custom colors']);
    expect(list[1].name).toBe('琥珀');
  });

  it('draws an engine theme from its detail, or from its listed colour without one', () => {
    const list = options({});
    expect(list[4].palette).toEqual({ background: '#FFFFFF', foreground: '#123456', accent: '#123456', muted: '#64748B' });
    expect(options()[4].palette).toEqual({ background: '#FAFAF0', foreground: '#111111', accent: '#123456', muted: '#444444' });
  });

  it('follows the current style for family default', () => {
    const chinese = cardStyleById('chinese');
    const list = cardThemeOptions({ style: chinese, themes: [], details: {}, customPalette: DEFAULT_CUSTOM_PALETTE, lang: 'zh' });
    expect(list.map((o) => o.id)).toEqual(['family-default', ...CARD_THEMES.map((t) => t.id), 'custom']);
    expect(list[0].palette).toEqual(chinese.palette);
  });
});

describe('resolveCardPalette', () => {
  const custom = { background: '#000001', foreground: '#000002', accent: '#000003', muted: '#000004' };
  const detail = meta('base-3', '#ABCDEF');
  const swiss = CARD_STYLES[1];

  it.each([
    ['custom', null, custom],
    ['custom', detail, custom],
    ['card-coral-ink', detail, CARD_THEMES[2].palette],
    ['base-3', detail, paletteFromThemeDetail(detail)],
    ['base-3', null, swiss.palette],
    ['family-default', null, swiss.palette],
    ['no-such-theme', null, swiss.palette],
  ])('resolves %s (detail %#) to the right palette', (themeId, selectedDetail, expected) => {
    expect(resolveCardPalette(swiss, { themeId, customPalette: custom, selectedDetail })).toEqual(expected);
  });

  it('maps a theme detail field by field', () => {
    expect(paletteFromThemeDetail(detail)).toEqual({ background: '#FAFAF0', foreground: '#111111', accent: '#ABCDEF', muted: '#444444' });
  });
});

describe('ring geometry for 27 options', () => {
  it.each([
    [26, -1],
    [13, 13],
    [14, -13],
    [1, 1],
  ])('option %i sits at offset %i from option 0', (i, d) => {
    expect(ringOffset(i, 0, 27)).toBe(d);
  });
});

describe('catalogue loading', () => {
  it('keeps the list and every detail that was found', async () => {
    fake.handlers.set('list_themes', () => ENGINE.slice(0, 3).map(listing));
    fake.handlers.set('get_theme_detail', (args) => (args.themeId === 'base-1' ? null : meta(String(args.themeId))));
    const catalogue = await loadThemeCatalogue();
    expect(catalogue.themes.map((t) => t.id)).toEqual(['base-0', 'base-1', 'base-2']);
    expect(Object.keys(catalogue.details)).toEqual(['base-0', 'base-2']);
  });

  it('empties list and map when any one request fails', async () => {
    fake.handlers.set('list_themes', () => ENGINE.slice(0, 3).map(listing));
    fake.handlers.set('get_theme_detail', (args) => {
      if (args.themeId === 'base-2') throw '主题读取失败';
      return meta(String(args.themeId));
    });
    expect(await loadThemeCatalogue()).toEqual({ themes: [], details: {} });
    fake.handlers.delete('list_themes');
    expect(await loadThemeCatalogue()).toEqual({ themes: [], details: {} });
  });
});

describe('selected theme detail', () => {
  let seen: (ThemeMeta | null)[] = [];
  let setId: (id: string) => void = () => {};
  function Probe() {
    const [id, set] = useState('base-0');
    setId = set;
    seen.push(useSelectedThemeDetail(id));
    return null;
  }
  const last = () => seen[seen.length - 1];
  const flush = () => act(async () => {});

  beforeEach(() => {
    seen = [];
  });

  it('asks for the detail, keeps the previous one while waiting, and takes only the latest answer', async () => {
    const pending = new Map<string, (m: ThemeMeta) => void>();
    fake.handlers.set(
      'get_theme_detail',
      (args) => new Promise<ThemeMeta>((resolve) => pending.set(String(args.themeId), resolve)),
    );
    render(<Probe />);
    expect(last()).toBeNull();
    pending.get('base-0')!(meta('base-0'));
    await flush();
    expect(last()?.id).toBe('base-0');

    act(() => setId('base-1'));
    act(() => setId('base-2'));
    expect(last()?.id).toBe('base-0');
    pending.get('base-2')!(meta('base-2'));
    await flush();
    pending.get('base-1')!(meta('base-1'));
    await flush();
    expect(last()?.id).toBe('base-2');
  });

  it('gives none at once for family default, custom and card palettes, and on failure', async () => {
    fake.handlers.set('get_theme_detail', (args) => {
      if (args.themeId === 'broken') throw 'failed';
      return meta(String(args.themeId));
    });
    render(<Probe />);
    await flush();
    expect(last()?.id).toBe('base-0');
    for (const id of ['family-default', 'custom', 'card-cobalt-paper']) {
      act(() => setId('base-0'));
      await flush();
      act(() => setId(id));
      expect(last()).toBeNull();
    }
    act(() => setId('base-0'));
    await flush();
    act(() => setId('broken'));
    await flush();
    expect(last()).toBeNull();
    expect(fake.calls.filter((c) => c.command === 'get_theme_detail').map((c) => c.args.themeId)).not.toContain('custom');
  });
});

describe('CardThemeGallery', () => {
  function Gallery({ initial = 'family-default', list = options(), lang = 'zh' }: { initial?: string; list?: ReturnType<typeof options>; lang?: string }) {
    const [id, setId] = useState(initial);
    return (
      <div data-selected={id}>
        <CardThemeGallery options={list} selectedId={id} onSelect={setId} lang={lang} labels={LABELS} />
      </div>
    );
  }
  const stage = (el: HTMLElement) => el.querySelector<HTMLElement>('[data-card-theme-gallery]')!;
  const selectedId = (el: HTMLElement) => el.querySelector<HTMLElement>('[data-selected]')!.dataset.selected;
  const pressed = (el: HTMLElement) => [...el.querySelectorAll('button[aria-pressed="true"]')].map((b) => b.getAttribute('data-theme-id'));

  function wheel(target: Element, deltaY: number): WheelEvent {
    const event = new WheelEvent('wheel', { deltaY, bubbles: true, cancelable: true });
    act(() => {
      target.dispatchEvent(event);
    });
    return event;
  }

  it('steps with the wheel only from a delta of 10, and takes the event from the page', () => {
    const el = render(<Gallery />);
    const small = wheel(stage(el), 5);
    expect(selectedId(el)).toBe('family-default');
    expect(small.defaultPrevented).toBe(true);
    wheel(stage(el), 12);
    expect(selectedId(el)).toBe(CARD_THEMES[0].id);
    wheel(stage(el), -30);
    wheel(stage(el), -30);
    expect(selectedId(el)).toBe('custom');
  });

  it('steps with the arrow keys and the arrow buttons, around the ring', () => {
    const el = render(<Gallery />);
    act(() => stage(el).dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowLeft', bubbles: true })));
    expect(selectedId(el)).toBe('custom');
    act(() => stage(el).dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })));
    expect(selectedId(el)).toBe('family-default');
    act(() => el.querySelector<HTMLButtonElement>('button[aria-label="下一个配色"]')!.click());
    expect(selectedId(el)).toBe(CARD_THEMES[0].id);
    act(() => el.querySelector<HTMLButtonElement>('button[aria-label="上一个配色"]')!.click());
    expect(selectedId(el)).toBe('family-default');
  });

  it('keeps wheel and key events inside the select from the gallery', () => {
    const el = render(<Gallery />);
    const select = el.querySelector('select')!;
    wheel(select, 40);
    act(() => select.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })));
    expect(selectedId(el)).toBe('family-default');
  });

  it('shows option 0 as selected for an unknown id, with caption and position', () => {
    const el = render(<Gallery initial="gone" />);
    expect(pressed(el)).toEqual(['family-default']);
    expect(el.querySelector('[data-testid="card-theme-caption"]')!.textContent).toBe('跟随版式（默认）');
    expect(el.textContent).toContain('1 / 27');
    expect(el.querySelector('select')!.value).toBe('family-default');
  });

  it('places tiles on the ring and hides those more than two steps away', () => {
    const el = render(<Gallery />);
    const button = (id: string) => el.querySelector<HTMLElement>('button[data-theme-id="' + id + '"]')!;
    expect(button('family-default').style.top).toBe('4px');
    expect(button('custom').style.top).toBe('14px');
    expect(button('custom').style.opacity).toBe('0.72');
    expect(button('custom').style.transform).toContain('rotateY(38deg)');
    expect(button('base-9').style.opacity).toBe('0');
    expect(button('base-9').style.pointerEvents).toBe('none');
    expect(button('family-default').getAttribute('aria-label')).toBe('选择跟随版式（默认）配色');
  });

  it('selects a tile on click', () => {
    const el = render(<Gallery />);
    act(() => el.querySelector<HTMLButtonElement>('button[data-theme-id="card-cobalt-paper"]')!.click());
    expect(selectedId(el)).toBe('card-cobalt-paper');
    expect(pressed(el)).toEqual(['card-cobalt-paper']);
  });

  it('groups the quick-jump select with custom outside any group, and jumps on change', () => {
    const el = render(<Gallery />);
    const select = el.querySelector('select')!;
    const groups = [...select.querySelectorAll('optgroup')];
    expect(groups.map((g) => [g.label, g.children.length])).toEqual([
      ['卡片主题', 4],
      ['基础主题', 18],
      ['意象主题', 4],
    ]);
    expect(select.lastElementChild!.tagName).toBe('OPTION');
    expect((select.lastElementChild as HTMLOptionElement).value).toBe('custom');
    act(() => {
      select.value = 'zuvi-20';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(selectedId(el)).toBe('zuvi-20');
  });

  it('shows the loading caption and a disabled select without options', () => {
    const el = render(<Gallery list={[]} lang="en" />);
    expect(el.querySelector('[data-testid="card-theme-caption"]')!.textContent).toBe('Loading themes...');
    expect(el.querySelector('select')!.disabled).toBe(true);
    wheel(stage(el), 40);
    expect(selectedId(el)).toBe('family-default');
  });
});

describe('CustomPaletteEditor', () => {
  it('writes the one colour changed in either control, and never an empty one', () => {
    const changes: unknown[] = [];
    const el = render(<CustomPaletteEditor palette={DEFAULT_CUSTOM_PALETTE} onChange={(c) => changes.push(c)} lang="zh" />);
    const texts = [...el.querySelectorAll<HTMLInputElement>('input[type="text"]')];
    const pickers = [...el.querySelectorAll<HTMLInputElement>('input[type="color"]')];
    expect(texts.map((t) => t.getAttribute('aria-label'))).toEqual(['背景', '文字', '强调', '次要文字']);
    expect(pickers[0].value).toBe('#17202a');

    const type = (input: HTMLInputElement, value: string) => act(() => setValue(input, value));
    type(texts[2], '#112233');
    type(texts[2], '');
    type(pickers[3], '#aabbcc');
    expect(changes).toEqual([{ accent: '#112233' }, { muted: '#AABBCC' }]);
  });
});
