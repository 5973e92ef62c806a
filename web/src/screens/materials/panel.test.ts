// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadWereadPanelState, saveWereadPanelState, WEREAD_PANEL_STATE_KEY } from './panelState';
import { canSend, chapterTick, idsOfBook, shownBooks, toggleChapter } from './selection';
import type { WereadBook, WereadNote } from '../../services/weread/wereadTypes';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('panel state', () => {
  it.each([
    ['nothing stored', null, { query: '', selectedBookId: null, selectedNoteIds: [] }],
    ['bad JSON', '{', { query: '', selectedBookId: null, selectedNoteIds: [] }],
    ['a list', '[1]', { query: '', selectedBookId: null, selectedNoteIds: [] }],
    [
      'wrong field types',
      JSON.stringify({ query: 5, selectedBookId: 'b1', selectedNoteIds: 'n1' }),
      { query: '', selectedBookId: 'b1', selectedNoteIds: [] },
    ],
    ['mixed ids', JSON.stringify({ query: 'q', selectedNoteIds: ['a', 2, 'b'] }), { query: 'q', selectedBookId: null, selectedNoteIds: ['a', 'b'] }],
  ])('reads %s', (_label, stored, expected) => {
    if (stored !== null) localStorage.setItem(WEREAD_PANEL_STATE_KEY, stored);
    expect(loadWereadPanelState()).toEqual(expected);
  });

  it('writes all three fields, laid over what is stored', () => {
    localStorage.setItem(WEREAD_PANEL_STATE_KEY, JSON.stringify({ query: 'q', selectedBookId: 'b' }));
    expect(saveWereadPanelState({ selectedNoteIds: ['n'] }).written).toBe(true);
    expect(JSON.parse(localStorage.getItem(WEREAD_PANEL_STATE_KEY)!)).toEqual({ query: 'q', selectedBookId: 'b', selectedNoteIds: ['n'] });
  });

  it('keeps a refused write in memory and stores it with the next one', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementationOnce(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const first = saveWereadPanelState({ query: 'kept' });
    expect(first).toEqual({ state: { query: 'kept', selectedBookId: null, selectedNoteIds: [] }, written: false });
    expect(localStorage.getItem(WEREAD_PANEL_STATE_KEY)).toBeNull();
    saveWereadPanelState({ selectedBookId: 'b' }, first.state);
    expect(setItem).toHaveBeenCalledTimes(2);
    expect(loadWereadPanelState()).toEqual({ query: 'kept', selectedBookId: 'b', selectedNoteIds: [] });
  });
});

const book = (title: string, author: string) => ({ bookId: title, title, author, noteCount: 0, reviewCount: 0, bookmarkCount: 0 }) as WereadBook;
const note = (id: string) => ({ id, type: 'highlight', chapter: 'c', chapterPath: ['c'], text: id, thought: '' }) as WereadNote;

describe('derived lists', () => {
  const books = [book('xAbx', '甲'), book('其他', 'Ab Author'), book('无关', '乙')];
  it.each([
    ['', ['xAbx', '其他', '无关']],
    ['  ab ', ['xAbx', '其他']],
    ['乙', ['无关']],
    ['x 甲', ['xAbx']],
  ])('search %j shows %j', (query, titles) => expect(shownBooks(books, query).map((b) => b.title)).toEqual(titles));

  it('ticks a chapter unless all is ticked, and reports the mixed state', () => {
    const notes = [note('a'), note('b')];
    expect(chapterTick(notes, new Set(['a']))).toBe('some');
    expect([...toggleChapter(new Set(['a']), notes)]).toEqual(['a', 'b']);
    expect(chapterTick(notes, new Set(['a', 'b']))).toBe('all');
    expect([...toggleChapter(new Set(['a', 'b', 'z']), notes)]).toEqual(['z']);
  });

  it('keeps only stored ids of the open book and sends only when idle with ticks', () => {
    expect([...idsOfBook([note('a'), note('b')], ['b', 'gone'])]).toEqual(['b']);
    expect(canSend(true, book('t', ''), new Set(['a']))).toBe(false);
    expect(canSend(false, null, new Set(['a']))).toBe(false);
    expect(canSend(false, book('t', ''), new Set())).toBe(false);
    expect(canSend(false, book('t', ''), new Set(['a']))).toBe(true);
  });
});
