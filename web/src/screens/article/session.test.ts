// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MARKDOWN_DRAFT_KEY, SAMPLE_ARTICLE } from './draft';
import { handOverArticle, hasUnsavedArticle, openArticleText, resetArticleText, setArticleText, useArticleSession } from './session';

beforeEach(() => {
  localStorage.clear();
  useArticleSession.setState({ text: null, saved: '' });
});
afterEach(() => vi.restoreAllMocks());

describe('article session', () => {
  it('Markdown handed over becomes the draft and the text; refused by storage it still shows, unsaved', () => {
    localStorage.setItem(MARKDOWN_DRAFT_KEY, '旧稿');
    expect(openArticleText()).toBe('旧稿');
    setArticleText('旧稿加编辑');
    expect(handOverArticle('# 素材一')).toEqual({ ok: true });
    expect(openArticleText()).toBe('# 素材一');
    expect(hasUnsavedArticle()).toBe(false);

    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    expect(handOverArticle('# 素材二')).toEqual({ ok: false, reason: 'QuotaExceededError: full' });
    expect(openArticleText()).toBe('# 素材二');
    expect(hasUnsavedArticle()).toBe(true);
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBe('# 素材一');
  });

  it('the reset removes the draft and leaves the sample, with nothing unsaved', () => {
    localStorage.setItem(MARKDOWN_DRAFT_KEY, '稿');
    openArticleText();
    setArticleText('稿改');
    resetArticleText();
    expect(localStorage.getItem(MARKDOWN_DRAFT_KEY)).toBeNull();
    expect(openArticleText()).toBe(SAMPLE_ARTICLE);
    expect(hasUnsavedArticle()).toBe(false);
  });
});
