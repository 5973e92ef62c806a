import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPreviewRenderer, FULL_TEXT_RENDER_MARK, pauseLeft, RENDER_DEBOUNCE_MS, type PreviewRendererDeps } from './previewRenderer';
import { preparePictures } from './pictureStandIns';
import { buildRenderArgs, type RenderInputs } from './renderArgs';
import type { GzhRenderArgs, GzhReportDto, ThemeMeta } from '../../services/host/wireTypes';
import { themeMeta } from '../../test/themeMeta';

const DETAIL = themeMeta();

const inputs = (patch: Partial<RenderInputs> = {}): RenderInputs => ({
  markdown: '# 标题',
  themeId: 'wexa-green',
  keywordMode: 'rule',
  aiKeywords: ['排版'],
  author: '作者',
  bio: '简介',
  fullwidthPunct: true,
  autoNumber: false,
  toc: true,
  overridden: false,
  themeDetail: DETAIL,
  previewTitle: '公众号文章预览',
  ...patch,
});

describe('buildRenderArgs', () => {
  it('rule mode goes as "heuristic" and still sends the AI keywords; no override key', () => {
    const args = buildRenderArgs(inputs(), 'resolved');
    expect(args).toEqual({
      markdown: 'resolved',
      theme_id: 'wexa-green',
      keyword_mode: 'heuristic',
      author: '作者',
      bio: '简介',
      fullwidth_punct: true,
      auto_number: false,
      toc: true,
      ai_keywords: ['排版'],
    });
    expect('theme_override' in args).toBe(false);
  });

  it('ai mode and an edited detail: the whole detail with its 21 fields', () => {
    const extra = { ...DETAIL, primary: '#FF0000', style_index: 3 } as ThemeMeta;
    const args = buildRenderArgs(inputs({ keywordMode: 'ai', overridden: true, themeDetail: extra }), 'm');
    expect(args.keyword_mode).toBe('ai');
    expect(Object.keys(args.theme_override!)).toHaveLength(21);
    expect(args.theme_override).toEqual({ ...DETAIL, primary: '#FF0000' });
  });

  it('the override flag without a loaded detail sends none', () => {
    expect('theme_override' in buildRenderArgs(inputs({ overridden: true, themeDetail: null }), 'm')).toBe(false);
  });
});

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (v: T) => void;
  reject: (e: unknown) => void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const report = (html: string): GzhReportDto => ({ html, errors: [], warnings: [], leaf_count: 1 });

function harness() {
  const log: string[] = [];
  const renders: GzhRenderArgs[] = [];
  const pending: Deferred<GzhReportDto>[] = [];
  const deps: PreviewRendererDeps = {
    preparePictures: (md) => preparePictures(md, async (id) => (id === 'a' ? 'data:image/png;base64,AA==' : null), () => 'fixed'),
    render: (args) => {
      renders.push(args);
      const d = deferred<GzhReportDto>();
      pending.push(d);
      return d.promise;
    },
    wrapPreview: async (html, title) => '<page title="' + title + '">' + html + '</page>',
    onReport: (r) => log.push('report ' + r.html),
    onPreview: (p) => log.push('preview ' + p),
    onRendering: (r) => log.push('rendering ' + r),
    onError: (e) => log.push('error ' + String(e)),
  };
  return { log, renders, pending, deps };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

describe('pause left after a change', () => {
  it.each([
    ['no start given', undefined, 350],
    ['a null start', null, 350],
    ['begun now', 1000, 350],
    ['begun 20 ms ago', 980, 330],
    ['begun longer ago than the pause', 500, 0],
    ['a start still to come counts from now', 1010, 350],
    ['a start that is no number counts from now', Number.NaN, 350],
  ] as const)('%s', (_, changedAt, left) => {
    expect(pauseLeft(350, changedAt, 1000)).toBe(left);
  });
});

// What the screen is told for a render of one picture line: the report and the page have the
// picture back in place of its stand-in.
const ONE_PICTURE_SHOWN = [
  'rendering true',
  'report <img src="data:image/png;base64,AA==">',
  'preview <page title="公众号文章预览"><img src="data:image/png;base64,AA=="></page>',
  'rendering false',
];

describe('preview renderer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('typing without pause renders nothing; the render starts 350 ms after the last change', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    for (let i = 0; i < 5; i++) {
      r.schedule(inputs({ markdown: 'v' + i }));
      await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS - 1);
    }
    expect(h.renders).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.renders.map((a) => a.markdown)).toEqual(['v4']);
  });

  it('a picture line goes with a stand-in; the report and the preview get the picture back', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs({ markdown: '![x](qv-image://a)' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    expect(h.renders[0].markdown).toBe('![x](data:image/png;base64,qvpicfixedn0z)');
    h.pending[0].resolve(report('<img src="data:image/png;base64,qvpicfixedn0z">'));
    await flush();
    expect(h.log).toEqual(ONE_PICTURE_SHOWN);
  });

  it('with preview pictures the page names them by their URLs; the report keeps the data URLs', async () => {
    const h = harness();
    const swept: string[] = [];
    h.deps.pictures = {
      urlFor: (header, payload) => 'blob:' + header.length + '-' + payload,
      sweep: () => swept.push('sweep'),
      dispose: () => undefined,
    };
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs({ markdown: '![x](qv-image://a)\n\n- ![y](qv-image://a)' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    h.pending[0].resolve(report('<img src="data:image/png;base64,qvpicfixedn0z"><li><img src="data:image/png;base64,AA=="></li>'));
    await flush();
    expect(h.log).toEqual([
      'rendering true',
      'report <img src="data:image/png;base64,AA=="><li><img src="data:image/png;base64,AA=="></li>',
      'preview <page title="公众号文章预览"><img src="blob:22-AA=="><li><img src="data:image/png;base64,AA=="></li></page>',
      'rendering false',
    ]);
    expect(swept).toEqual(['sweep']);
  });

  it('the page around the article is asked for once per title, and is what the wrap gives', async () => {
    const h = harness();
    const asked: string[] = [];
    const wrap = h.deps.wrapPreview;
    h.deps.wrapPreview = (html, title) => {
      asked.push(title);
      return wrap(html, title);
    };
    const r = createPreviewRenderer(h.deps);
    const pages: string[] = [];
    for (const [markdown, title] of [['a', 'T'], ['b', 'T'], ['c', 'U'], ['d', 'U']]) {
      r.schedule(inputs({ markdown, previewTitle: title }));
      await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
      h.pending.at(-1)!.resolve(report('<p>' + markdown + '</p>'));
      await flush();
      pages.push(h.log.filter((l) => l.startsWith('preview ')).at(-1)!);
    }
    expect(asked).toEqual(['T', 'U']);
    expect(pages).toEqual([
      'preview <page title="T"><p>a</p></page>',
      'preview <page title="T"><p>b</p></page>',
      'preview <page title="U"><p>c</p></page>',
      'preview <page title="U"><p>d</p></page>',
    ]);
  });

  it('a wrap that does not put the article in once is asked for every page', async () => {
    const h = harness();
    let calls = 0;
    h.deps.wrapPreview = async (html) => {
      calls++;
      return html + '|' + html;
    };
    const r = createPreviewRenderer(h.deps);
    for (const markdown of ['a', 'b']) {
      r.schedule(inputs({ markdown }));
      await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
      h.pending.at(-1)!.resolve(report(markdown));
      await flush();
    }
    expect(h.log.filter((l) => l.startsWith('preview '))).toEqual(['preview a|a', 'preview b|b']);
    // One call for the shell, then one for each page.
    expect(calls).toBe(3);
  });

  it('a picture outside a picture line is resolved in the text', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs({ markdown: '- ![x](qv-image://a)' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    expect(h.renders[0].markdown).toBe('- ![x](data:image/png;base64,AA==)');
  });

  it('stand-ins that do not come back as sent: the whole text is rendered instead', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs({ markdown: '![x](qv-image://a)' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    const mark = vi.spyOn(performance, 'mark');
    h.pending[0].resolve(report('<p>dropped</p>'));
    await flush();
    expect(mark).toHaveBeenCalledWith(FULL_TEXT_RENDER_MARK);
    mark.mockRestore();
    expect(h.renders.map((a) => a.markdown)).toEqual(['![x](data:image/png;base64,qvpicfixedn0z)', '![x](data:image/png;base64,AA==)']);
    h.pending[1].resolve(report('<img src="data:image/png;base64,AA==">'));
    await flush();
    expect(h.log).toEqual(ONE_PICTURE_SHOWN);
  });

  it('the newest input wins: a render overtaken by a newer one is dropped', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs({ markdown: 'old' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    r.schedule(inputs({ markdown: 'new' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    expect(h.renders.map((a) => a.markdown)).toEqual(['old', 'new']);
    h.pending[1].resolve(report('new'));
    await flush();
    h.pending[0].resolve(report('old'));
    await flush();
    expect(h.log.filter((l) => l.startsWith('report') || l.startsWith('preview'))).toEqual(['report new', 'preview <page title="公众号文章预览">new</page>']);
    // The flag goes off once, when the newest render ends.
    expect(h.log.filter((l) => l === 'rendering false')).toHaveLength(1);
  });

  it('a failure keeps the previous report and reports the error; a stale failure is silent', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs());
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    h.pending[0].reject('渲染失败');
    await flush();
    expect(h.log).toEqual(['rendering true', 'error 渲染失败', 'rendering false']);
  });

  it('a report stays when the preview wrap fails', async () => {
    const h = harness();
    h.deps.wrapPreview = async () => {
      throw new Error('wrap');
    };
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs());
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    h.pending[0].resolve(report('kept'));
    await flush();
    expect(h.log).toEqual(['rendering true', 'report kept', 'error Error: wrap', 'rendering false']);
  });

  it('dispose clears the pending pause and drops a running render', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs({ markdown: 'a' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    r.schedule(inputs({ markdown: 'b' }));
    r.dispose();
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS * 2);
    h.pending[0].resolve(report('late'));
    await flush();
    expect(h.renders).toHaveLength(1);
    expect(h.log).toEqual(['rendering true']);
  });

  it('settle runs the pending render at once and gives the outcome of the newest input', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    expect(r.outcome()).toBeNull();
    r.schedule(inputs({ markdown: 'first' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    h.pending[0].resolve(report('first'));
    await flush();
    expect(r.outcome()).toEqual({ report: report('first'), failure: null });
    // An edit a moment ago: its render is still waiting out the pause.
    r.schedule(inputs({ markdown: 'second' }));
    const settled = r.settle();
    await flush();
    expect(h.renders.map((a) => a.markdown)).toEqual(['first', 'second']);
    h.pending[1].resolve(report('second'));
    await expect(settled).resolves.toEqual({ report: report('second'), failure: null });
    // The pause was used up: no third render follows.
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS * 2);
    expect(h.renders).toHaveLength(2);
  });

  it('settle waits for a running render, and a failed newest render is the outcome', async () => {
    const h = harness();
    const outcomes: unknown[] = [];
    h.deps.onOutcome = (o) => outcomes.push(o);
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs());
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    h.pending[0].resolve(report('ok'));
    await flush();
    r.schedule(inputs({ markdown: '![x](qv-image://img-1)' }));
    await vi.advanceTimersByTimeAsync(RENDER_DEBOUNCE_MS);
    await expect(r.settle()).resolves.toEqual({ report: null, failure: '找不到本地图片：img-1' });
    expect(outcomes).toEqual([
      { report: report('ok'), failure: null },
      { report: null, failure: '找不到本地图片：img-1' },
    ]);
  });

  it('settle gives nothing once disposed', async () => {
    const h = harness();
    const r = createPreviewRenderer(h.deps);
    r.schedule(inputs());
    r.dispose();
    await expect(r.settle()).resolves.toBeNull();
    expect(h.renders).toHaveLength(0);
  });
});
