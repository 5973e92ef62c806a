// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatSession } from './sessions';

const KEY = 'my-app-chat-history';

const session = (id: string, content = 'x', createdAt = 1): ChatSession => ({
  id,
  title: id,
  createdAt,
  updatedAt: createdAt,
  messages: [
    { role: 'user', content },
    { role: 'assistant', content: 'ok' },
  ],
  entityId: null,
});

const storedIds = (): string[] => (JSON.parse(localStorage.getItem(KEY) ?? '{"state":{"sessions":[]}}').state.sessions as ChatSession[]).map((s) => s.id);

/** The store as a fresh page start makes it, over what local storage holds now. */
async function freshStore() {
  vi.resetModules();
  return (await import('./historyStore')).useChatHistoryStore;
}

/** Local storage that refuses any value longer than `chars`, as a full one does. */
function quota(chars: number) {
  const setItem = Storage.prototype.setItem;
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    if (value.length > chars) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    setItem.call(this, key, value);
  });
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('a save into a full local storage', () => {
  const big = 'y'.repeat(20_000);
  it.each([
    ['a new conversation too large to keep', session('new', big, 9)],
    ['a saved conversation grown too large', session('b', big, 2)],
  ])('keeps every saved conversation as it was: %s', async (_name, oversized) => {
    localStorage.setItem(KEY, JSON.stringify({ state: { sessions: [session('c', 'c', 3), session('b', 'b', 2), session('a', 'a', 1)] }, version: 0 }));
    const before = localStorage.getItem(KEY);
    const history = await freshStore();
    quota(5_000);
    expect(history.getState().upsertSession(oversized)).toBe(false);
    // Neither the stored text nor the list in memory changed.
    expect(localStorage.getItem(KEY)).toBe(before);
    expect(history.getState().sessions.map((s) => [s.id, s.messages[0].content])).toEqual([
      ['c', 'c'],
      ['b', 'b'],
      ['a', 'a'],
    ]);
    // The next save of a short conversation keeps all the others: the refused one is not
    // carried along in memory to make it fail or to push anything out.
    expect(history.getState().upsertSession(session('short', 'hi', 10))).toBe(true);
    expect(storedIds()).toEqual(['short', 'c', 'b', 'a']);
    expect(history.getState().sessions.map((s) => s.id)).toEqual(['short', 'c', 'b', 'a']);
    expect((await freshStore()).getState().sessions.map((s) => s.id)).toEqual(['short', 'c', 'b', 'a']);
  });

  it('refuses a conversation that does not fit beside the others even though it would fit alone', async () => {
    const each = 'z'.repeat(1_500);
    localStorage.setItem(KEY, JSON.stringify({ state: { sessions: [session('b', each, 2), session('a', each, 1)] }, version: 0 }));
    const history = await freshStore();
    quota(4_000);
    expect(history.getState().upsertSession(session('new', each, 3))).toBe(false);
    expect(storedIds()).toEqual(['b', 'a']);
  });

  it('still cuts the history to its 100 newest sessions', async () => {
    const history = await freshStore();
    for (let i = 0; i < 101; i++) expect(history.getState().upsertSession(session('s' + i, 'x', i))).toBe(true);
    const ids = storedIds();
    expect(ids).toHaveLength(100);
    expect(ids[0]).toBe('s100');
    expect(ids).not.toContain('s0');
  });

  it('keeps the history in memory when the page has no storage', async () => {
    const history = await freshStore();
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    expect(history.getState().upsertSession(session('a'))).toBe(true);
    expect(history.getState().sessions.map((s) => s.id)).toEqual(['a']);
  });
});

describe('loading', () => {
  it('reads the stored sessions and leaves out entries that are not sessions', async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { sessions: [session('a'), { id: 3 }, 'junk'] }, version: 0 }));
    expect((await freshStore()).getState().sessions.map((s) => s.id)).toEqual(['a']);
  });

  it.each([
    ['another version', JSON.stringify({ state: { sessions: [session('a')] }, version: 1 })],
    ['text that is not JSON', '{'],
    ['sessions that are no list', JSON.stringify({ state: { sessions: 'a' }, version: 0 })],
  ])('starts empty from %s', async (_name, text) => {
    localStorage.setItem(KEY, text);
    expect((await freshStore()).getState().sessions).toEqual([]);
  });
});
