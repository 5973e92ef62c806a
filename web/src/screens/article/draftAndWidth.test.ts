// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadMarkdownDraft, MARKDOWN_DRAFT_KEY, removeMarkdownDraft, SAMPLE_ARTICLE, writeMarkdownDraft } from './draft';
import { dragUpperLimit, draggedEditorWidth, expandedEditorWidth, initialEditorWidth } from './editorWidth';

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('draft', () => {
  it('the sample article: 24 lines and a final line break', () => {
    expect(SAMPLE_ARTICLE.endsWith('\n')).toBe(true);
    const lines = SAMPLE_ARTICLE.slice(0, -1).split('\n');
    expect(lines).toHaveLength(24);
    expect(lines[0]).toBe('# （示例）如何从零写一个排版引擎');
    expect(lines.slice(14, 18)).toEqual(['```text', 'build(md)', '    → render(md)', '```']);
    expect(lines[23]).toBe('固化能固化的，留给模型该做的。');
  });

  it('no draft gives the sample; a stored one, even empty, is given as it is', () => {
    expect(loadMarkdownDraft()).toBe(SAMPLE_ARTICLE);
    localStorage.setItem(MARKDOWN_DRAFT_KEY, '');
    expect(loadMarkdownDraft()).toBe('');
    expect(writeMarkdownDraft('![a](qv-image://x)')).toEqual({ ok: true });
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBe('![a](qv-image://x)');
    removeMarkdownDraft();
    expect(loadMarkdownDraft()).toBe(SAMPLE_ARTICLE);
  });

  it('storage that throws: sample on read, the refusal and its reason on write', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(loadMarkdownDraft()).toBe(SAMPLE_ARTICLE);
    expect(writeMarkdownDraft('x')).toEqual({ ok: false, reason: 'QuotaExceededError: full' });
  });
});

describe('editor width', () => {
  it('starts at half the root less the splitter, at least 320', () => {
    expect(initialEditorWidth(1380)).toBe(688);
    expect(initialEditorWidth(1381)).toBe(688);
    expect(initialEditorWidth(500)).toBe(320);
  });

  it('a drag stays within 320 and 1000, and leaves the preview 364 px when open', () => {
    expect(draggedEditorWidth(400, 100, -500, 1600, true)).toBe(320);
    expect(draggedEditorWidth(400, 100, 5000, 1600, false)).toBe(1000);
    expect(draggedEditorWidth(400, 100, 5000, 1200, true)).toBe(836);
    expect(draggedEditorWidth(400, 100, 150, 1200, true)).toBe(450);
    expect(dragUpperLimit(500, true)).toBe(320);
  });

  it('expanding the preview clamps the width', () => {
    expect(expandedEditorWidth(1000, 1200)).toBe(836);
    expect(expandedEditorWidth(500, 1200)).toBe(500);
    expect(expandedEditorWidth(900, 400)).toBe(320);
  });
});
