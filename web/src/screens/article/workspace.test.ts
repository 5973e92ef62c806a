// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { act, createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';
import { click, mount as mountView, type, unmountAll, type View } from '../../test/react';
import { themeMeta } from '../../test/themeMeta';
import type { GzhRenderArgs, ThemeMeta } from '../../services/host/wireTypes';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const { ArticleWorkspace } = await import('./ArticleWorkspace');
const { MARKDOWN_DRAFT_KEY, SAMPLE_ARTICLE } = await import('./draft');
const { useLanguageStore } = await import('../../services/stores/languageStore');
const { articleHistory, handOverArticle, useArticleSession } = await import('./session');

const detail = (id: string, name: string, primary: string): ThemeMeta =>
  themeMeta({ id, name, primary, h3_font_weight: 760, underline_css: 'border-bottom:2px solid #A7F3D0;color:#065F46;font-weight:700;' });

const THEMES = [detail('wexa-green', '翡翠', '#059669'), detail('red-white', '朱红', '#DC2626'), detail('zuvi-fluorite', '萤石', '#7C3AED')];

let view: View;
let container: HTMLElement;
let renders: GzhRenderArgs[];
let detailDelay: Record<string, number>;

const PNG = 'data:image/png;base64,iVBORw0KGgo=';

function installHost() {
  renders = [];
  detailDelay = {};
  fake.handlers.set('list_themes', () => THEMES.map(({ id, name, primary }) => ({ id, name, primary })));
  fake.handlers.set('get_theme_detail', (args) => {
    const found = THEMES.find((t) => t.id === args.themeId) ?? null;
    const delay = detailDelay[String(args.themeId)] ?? 0;
    if (delay === 0) return found && structuredClone(found);
    return new Promise((resolve) => setTimeout(() => resolve(found && structuredClone(found)), delay));
  });
  fake.handlers.set('gzh_render', (args) => {
    const a = args.args as GzhRenderArgs;
    renders.push(a);
    return { html: '<section><span leaf="">' + a.theme_id + '</span></section>', errors: [], warnings: ['图片过大', '链接外链'], leaf_count: 7 };
  });
  fake.handlers.set('gzh_wrap_preview', (args) => '<html><title>' + String(args.title) + '</title>' + String(args.html) + '</html>');
}

async function mount() {
  view = await mountView(createElement(ArticleWorkspace));
  container = view.container;
}

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
const q = <T extends Element = HTMLElement>(sel: string) => container.querySelector(sel) as T | null;
const buttonByText = (text: string) => [...container.querySelectorAll('button')].find((b) => b.textContent === text) as HTMLButtonElement | undefined;
const status = () => q('[data-testid="article-status"]')!.textContent;
const toastText = () => q('[data-testid="article-toast"]')?.textContent ?? null;
const editor = () => q<HTMLTextAreaElement>('textarea[data-testid="markdown-editor"]')!;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => setTimeout(() => cb(0), 0));
  vi.stubGlobal('alert', vi.fn());
  globalThis.indexedDB = new IDBFactory();
  fake.reset();
  localStorage.clear();
  useLanguageStore.setState({ lang: 'zh' });
  // Every test is a fresh page: no editor text remembered from an earlier one.
  useArticleSession.setState({ text: null, saved: '' });
  articleHistory.clear();
  installHost();
});

afterEach(async () => {
  await unmountAll();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('article workspace', () => {
  it('shows the sample, renders 350 ms after mount and shows the report', async () => {
    await mount();
    expect(editor().value).toBe(SAMPLE_ARTICLE);
    expect(status()).toBe('');
    await advance(349);
    expect(renders).toHaveLength(0);
    await advance(1);
    expect(renders).toHaveLength(1);
    expect(renders[0]).toMatchObject({ markdown: SAMPLE_ARTICLE, theme_id: 'wexa-green', keyword_mode: 'heuristic', ai_keywords: [], toc: true });
    await advance(0);
    expect(status()).toBe('leaf 7 · 错误 0 · 警告 2');
    const frame = q<HTMLIFrameElement>('iframe')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin');
    expect(frame.getAttribute('title')).toBe('preview');
    expect(frame.getAttribute('srcdoc')).toContain('<title>公众号文章预览</title>');
    const lines = [...q('[data-testid="article-messages"]')!.children].map((e) => e.textContent);
    expect(lines).toEqual(['⚠️ 图片过大', '⚠️ 链接外链']);
  });

  it('typing without pause renders once, 350 ms after the last change', async () => {
    await mount();
    await advance(400);
    renders.length = 0;
    for (const text of ['# 一', '# 一二', '# 一二三']) {
      await type(editor(), text);
      await advance(200);
    }
    expect(renders).toHaveLength(0);
    await advance(150);
    expect(renders.map((r) => r.markdown)).toEqual(['# 一二三']);
  });

  // The editor announces an edit (beforeinput) before it applies it, which takes a while in a
  // long text; the pause runs from the key's press, else the announcement, when they come in
  // the change's task. Each step: an event at a time (ms after the first), or a task's end.
  it.each([
    ['key, announcement and change in one task', 330, [['keydown', 0], ['beforeinput', 5], ['input', 20]]],
    ['announcement and change in one task', 330, [['beforeinput', 0], ['input', 20]]],
    ['a key in an earlier task', 335, [['keydown', 0], 'task', ['beforeinput', 5], ['input', 20]]],
    ['an announcement in an earlier task', 350, [['beforeinput', 0], 'task', ['input', 20]]],
    ['a key that announced nothing', 350, [['keydown', 0], ['input', 20]]],
    ['a change alone', 350, [['input', 20]]],
  ] as const)('%s: the render starts %i ms after the change arrives', async (_, wait, steps) => {
    let clock = 1000;
    const now = vi.spyOn(performance, 'now').mockImplementation(() => clock);
    onTestFinished(() => now.mockRestore());
    await mount();
    await advance(400);
    renders.length = 0;
    const start = clock;
    for (const step of steps) {
      if (step === 'task') {
        await advance(0);
        continue;
      }
      const [event, at] = step;
      clock = start + at;
      if (event === 'input') await type(editor(), '# 改');
      else editor().dispatchEvent(new Event(event, { bubbles: true }));
    }
    await advance(wait - 1);
    expect(renders).toHaveLength(0);
    await advance(1);
    expect(renders.map((r) => r.markdown)).toEqual(['# 改']);
  });

  it("a render's report and page reach the screen in one update, with its status line", async () => {
    fake.handlers.set('gzh_render', (args) => {
      const a = args.args as GzhRenderArgs;
      renders.push(a);
      return { html: '<section><span leaf="">' + a.markdown + '</span></section>', errors: [], warnings: [], leaf_count: a.markdown.length };
    });
    await mount();
    await advance(400);
    // Each state the screen passes through: the status line and the text of the page shown.
    const seen: string[] = [];
    const shown = () => /leaf="">([^<]*)</.exec(q<HTMLIFrameElement>('iframe')?.getAttribute('srcdoc') ?? '')?.[1] ?? '';
    const observer = new MutationObserver(() => seen.push(status() + ' | ' + shown()));
    observer.observe(container, { subtree: true, childList: true, attributes: true, characterData: true });
    for (const text of ['一', '一二三']) {
      await type(editor(), text);
      await advance(400);
    }
    observer.disconnect();
    expect(seen.at(-1)).toBe('leaf 3 · 错误 0 · 警告 0 | 一二三');
    for (const state of seen) {
      const [line, page] = state.split(' | ');
      // A count is only ever shown beside the page it counts.
      if (line.startsWith('leaf ')) expect(line.startsWith('leaf ' + page.length + ' ')).toBe(true);
    }
    expect(seen.filter((state) => state.startsWith('leaf 1 ')).length).toBeGreaterThan(0);
  });

  it('switching the language re-renders with the English preview title', async () => {
    await mount();
    await advance(400);
    await act(async () => useLanguageStore.setState({ lang: 'en' }));
    await advance(400);
    expect(q<HTMLIFrameElement>('iframe')!.getAttribute('srcdoc')).toContain('<title>Official Account article preview</title>');
    expect(status()).toBe('leaf 7 · errors 0 · warnings 2');
  });

  it('picking a theme renders the new id; a colour edit sends the whole edited detail; reset stops it at once', async () => {
    await mount();
    await click(q('button[data-tab="theme"]')!);
    await advance(400);
    await click(q('button[data-theme-id="red-white"]')!);
    await advance(400);
    const last = renders[renders.length - 1];
    expect(last.theme_id).toBe('red-white');
    expect('theme_override' in last).toBe(false);
    expect(q('[data-testid="theme-caption"]')!.textContent).toBe('朱红');

    const primary = [...container.querySelectorAll('input[type="text"][aria-label="主色"]')][0] as HTMLInputElement;
    await type(primary, '#123456');
    await advance(400);
    const edited = renders[renders.length - 1];
    expect(edited.theme_override).toEqual({ ...THEMES[1], primary: '#123456' });

    detailDelay['red-white'] = 5000;
    await click(buttonByText('重置')!);
    await advance(400);
    expect('theme_override' in renders[renders.length - 1]).toBe(false);
    await advance(5000);
  });

  it('a late detail answer for an earlier theme does not replace the newer one', async () => {
    await mount();
    await advance(400);
    await click(q('button[data-tab="theme"]')!);
    detailDelay['red-white'] = 2000;
    await click(q('button[data-theme-id="red-white"]')!);
    await click(q('button[data-theme-id="zuvi-fluorite"]')!);
    await advance(3000);
    const primary = [...container.querySelectorAll('input[type="text"][aria-label="主色"]')][0] as HTMLInputElement;
    expect(primary.value).toBe('#7C3AED');
    await type(primary, '#000001');
    await advance(400);
    expect(renders[renders.length - 1].theme_override?.id).toBe('zuvi-fluorite');
  });

  it('a heading weight that is no choice shows no selection and stays in the detail', async () => {
    await mount();
    await click(q('button[data-tab="theme"]')!);
    await advance(400);
    const weight = [...container.querySelectorAll('select[aria-label="三级标题"]')][1] as HTMLSelectElement;
    expect(weight.value).toBe('');
    const primary = [...container.querySelectorAll('input[type="text"][aria-label="主色"]')][0] as HTMLInputElement;
    await type(primary, '#000002');
    await advance(400);
    expect(renders[renders.length - 1].theme_override?.h3_font_weight).toBe(760);
  });

  it('copy does nothing before a report; then writes the clipboard through the host and toasts for 3 s', async () => {
    const writes: Record<string, unknown>[] = [];
    fake.handlers.set('clipboard:write_html', (args) => (writes.push(args), null));
    await mount();
    await click(buttonByText('复制到公众号')!);
    expect(writes).toHaveLength(0);
    expect(toastText()).toBeNull();
    await advance(400);
    await click(buttonByText('复制到公众号')!);
    await advance(0);
    expect(writes).toEqual([{ html: '<section><span leaf="">wexa-green</span></section>', text: 'wexa-green\n' }]);
    expect(toastText()).toBe('已复制，可粘贴到公众号');
    await advance(2999);
    expect(toastText()).toBe('已复制，可粘贴到公众号');
    await advance(1);
    expect(toastText()).toBeNull();
  });

  it('a failed host clipboard write shows the failure in red', async () => {
    fake.handlers.set('clipboard:write_html', () => {
      throw '剪贴板不可用';
    });
    await mount();
    await advance(400);
    await click(buttonByText('复制到公众号')!);
    await advance(0);
    expect(toastText()).toBe('复制失败: 剪贴板不可用');
    expect(q<HTMLElement>('[data-testid="article-toast"]')!.style.color).toBe('rgb(239, 68, 68)');
  });

  it('Download HTML writes the fragment declared UTF-8; cancelling says so', async () => {
    await mount();
    await advance(400);
    fake.dialogSave.mockResolvedValueOnce('/tmp/a.html');
    fake.writeTextFile.mockResolvedValue(undefined);
    await click(buttonByText('下载 HTML')!);
    await advance(0);
    expect(fake.dialogSave.mock.calls[0][0]).toMatchObject({ filters: [{ name: 'HTML', extensions: ['html'] }] });
    expect(fake.writeTextFile).toHaveBeenCalledWith('/tmp/a.html', '<meta charset="utf-8">\n<section><span leaf="">wexa-green</span></section>');
    expect(toastText()).toBe('HTML 已导出');
    fake.dialogSave.mockResolvedValueOnce(null);
    await click(buttonByText('下载 HTML')!);
    await advance(0);
    expect(toastText()).toBe('已取消导出');
  });

  it('a draft with an inline image shows a reference after mount; the stored draft keeps the image', async () => {
    const draft = '# 图\n\n![封面](' + PNG + ')\n';
    localStorage.setItem(MARKDOWN_DRAFT_KEY, draft);
    await mount();
    await vi.waitFor(async () => {
      await advance(10);
      expect(editor().value).toMatch(/^# 图\n\n!\[封面\]\(qv-image:\/\/[0-9a-f-]{36}\)\n$/);
    });
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBe(draft);
    await advance(400);
    expect(renders[renders.length - 1].markdown).toBe(draft);
  });

  it('Save writes the editor text and alerts; reset restores the sample and removes the draft', async () => {
    await mount();
    await type(editor(), '# 新文');
    await click(buttonByText('保存')!);
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBe('# 新文');
    expect(alert).toHaveBeenCalledWith('Markdown 草稿已保存');
    await click(buttonByText('重置')!);
    expect(q('[role="dialog"]')!.textContent).toContain('确认重置文章？');
    await click(buttonByText('确认重置')!);
    expect(q('[role="dialog"]')).toBeNull();
    expect(editor().value).toBe(SAMPLE_ARTICLE);
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBeNull();
  });

  it('collapsing hides the header; expanding shows it again', async () => {
    await mount();
    await click(q('button[title="折叠预览"]')!);
    expect(buttonByText('复制到公众号')).toBeUndefined();
    await click(q('button[title="展开预览"]')!);
    expect(buttonByText('复制到公众号')).toBeDefined();
  });

  it('AI actions without a usable model alert and the picker shows its empty text', async () => {
    await mount();
    await click(q('button[data-tab="keyword"]')!);
    await click(buttonByText('AI✦AI 提取标签')!);
    expect(alert).toHaveBeenCalledWith('没有可用的已配置模型，请先到设置中完成模型配置');
    await click(buttonByText('选择模型')!);
    expect(container.textContent).toContain('暂无可用模型，请先在设置中完成模型配置');
  });

  it('"更新至文末" writes the tag block at the end and an empty input removes it', async () => {
    await mount();
    await click(q('button[data-tab="keyword"]')!);
    const input = q<HTMLInputElement>('input[placeholder^="标签以逗号"]')!;
    await type(input, '#人工智能，效率工具、a');
    await click(buttonByText('更新至文末')!);
    expect(input.value).toBe('人工智能、效率工具');
    await click(q('button[data-tab="markdown"]')!);
    expect(editor().value).toBe(SAMPLE_ARTICLE.trimEnd() + '\n\n<!-- quorvel-tags:start -->\n\\#人工智能\u3000\\#效率工具\n<!-- quorvel-tags:end -->\n');
    await click(q('button[data-tab="keyword"]')!);
    await type(q<HTMLInputElement>('input[placeholder^="标签以逗号"]')!, '');
    await click(buttonByText('更新至文末')!);
    await click(q('button[data-tab="markdown"]')!);
    expect(editor().value).toBe(SAMPLE_ARTICLE.trimEnd());
  });
});

describe('article text for the page\'s life', () => {
  const unmount = () => view.unmount();

  it('unsaved edits come back after the screen was left; a draft written meanwhile replaces them', async () => {
    await mount();
    await type(editor(), '# 未保存');
    await unmount();
    await mount();
    expect(editor().value).toBe('# 未保存');
    expect(useArticleSession.getState()).toMatchObject({ text: '# 未保存', saved: SAMPLE_ARTICLE });
    await unmount();
    // The materials screen hands over an article by writing the draft.
    localStorage.setItem(MARKDOWN_DRAFT_KEY, '# 素材');
    await mount();
    expect(editor().value).toBe('# 素材');
  });

  it("the editor's Ctrl+Z and Ctrl+Y take back and redo the reset, a toolbar edit and a handed-over article, one step each, across remounts", async () => {
    const key = (init: KeyboardEventInit) => act(async () => void editor().dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })));
    await mount();
    await type(editor(), 'one two');
    editor().setSelectionRange(4, 7);
    await click(q('button[title="粗体"]')!);
    expect(editor().value).toBe('one **two**');
    await click(buttonByText('重置')!);
    await click(buttonByText('确认重置')!);
    expect(editor().value).toBe(SAMPLE_ARTICLE);
    await unmount();
    await mount();
    await key({ key: 'z', ctrlKey: true });
    expect(editor().value).toBe('one **two**');
    await key({ key: 'z', ctrlKey: true });
    expect(editor().value).toBe('one two');
    expect([editor().selectionStart, editor().selectionEnd]).toEqual([4, 7]);
    await key({ key: 'y', ctrlKey: true });
    expect(editor().value).toBe('one **two**');
    expect([editor().selectionStart, editor().selectionEnd]).toEqual([6, 9]);
    // The draft is saved on Save alone, undo or not.
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBeNull();
    await unmount();
    handOverArticle('# 素材');
    await mount();
    expect(editor().value).toBe('# 素材');
    await key({ key: 'Z', ctrlKey: true, shiftKey: true });
    expect(editor().value).toBe('# 素材');
    await key({ key: 'z', ctrlKey: true });
    expect(editor().value).toBe('one **two**');
    await advance(400);
    expect(renders[renders.length - 1].markdown).toBe('one **two**');
  });

  it('a Save that storage refuses says so with the reason and keeps the text, still unsaved', async () => {
    await mount();
    await type(editor(), '# 存不下');
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    await click(buttonByText('保存')!);
    expect(alert).toHaveBeenCalledWith('保存失败: QuotaExceededError: The quota has been exceeded.');
    expect(editor().value).toBe('# 存不下');
    expect(useArticleSession.getState()).toMatchObject({ text: '# 存不下', saved: SAMPLE_ARTICLE });
    vi.mocked(Storage.prototype.setItem).mockRestore();
    await click(buttonByText('保存')!);
    expect(alert).toHaveBeenLastCalledWith('Markdown 草稿已保存');
    expect(useArticleSession.getState().saved).toBe('# 存不下');
  });

  it('a failed render is shown; copy and download then say why instead of using the older report', async () => {
    const writes: Record<string, unknown>[] = [];
    fake.handlers.set('clipboard:write_html', (args) => (writes.push(args), null));
    await mount();
    await advance(400);
    expect(status()).toBe('leaf 7 · 错误 0 · 警告 2');
    await type(editor(), '# 图\n\n![丢失](qv-image://gone)\n');
    await advance(400);
    await vi.waitFor(() => expect(q('[data-testid="article-render-failure"]')?.textContent).toBe('❌ 渲染失败: 找不到本地图片：gone'));
    expect(status()).toBe('渲染失败');
    // The older report's warnings describe text the editor no longer holds.
    expect(q('[data-testid="article-messages"]')!.textContent).not.toContain('图片过大');
    await click(buttonByText('复制到公众号')!);
    await vi.waitFor(() => expect(toastText()).toBe('复制失败: 找不到本地图片：gone'));
    expect(writes).toHaveLength(0);
    await click(buttonByText('下载 HTML')!);
    await vi.waitFor(() => expect(toastText()).toBe('导出失败: 找不到本地图片：gone'));
    expect(fake.dialogSave).not.toHaveBeenCalled();
    // Mended text renders again and the failure goes.
    await type(editor(), '# 图\n');
    await advance(400);
    await vi.waitFor(() => expect(status()).toBe('leaf 7 · 错误 0 · 警告 2'));
    expect(q('[data-testid="article-render-failure"]')).toBeNull();
  });

  it('copy right after an edit renders the new text first and copies that', async () => {
    const writes: Record<string, unknown>[] = [];
    fake.handlers.set('clipboard:write_html', (args) => (writes.push(args), null));
    fake.handlers.set('gzh_render', (args) => {
      const a = args.args as GzhRenderArgs;
      renders.push(a);
      return { html: '<p><span leaf="">' + a.markdown + '</span></p>', errors: [], warnings: [], leaf_count: 1 };
    });
    await mount();
    await advance(400);
    await type(editor(), '刚改的');
    await click(buttonByText('复制到公众号')!);
    await advance(0);
    expect(writes).toEqual([{ html: '<p><span leaf="">刚改的</span></p>', text: '刚改的\n' }]);
  });

  it('while the preview is collapsed the editor takes the width; expanding restores the split', async () => {
    await mount();
    const column = () => q<HTMLElement>('[data-testid="article-editor-column"]')!;
    const splitter = () => q('div[title="拖拽调整 Markdown 区域宽度"]');
    expect(column().style.width).toBe('320px');
    await click(q('button[title="折叠预览"]')!);
    expect(column().style.width).toBe('');
    expect(column().style.flex).toBe('1 1 0px');
    expect(splitter()).toBeNull();
    await click(q('button[title="展开预览"]')!);
    expect(column().style.width).toBe('320px');
    expect(splitter()).not.toBeNull();
  });
});
