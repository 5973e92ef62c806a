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
    expect(history.getState().upsertSession(oversized)).toBe('storageFull');
    // Neither the stored text nor the list in memory changed.
    expect(localStorage.getItem(KEY)).toBe(before);
    expect(history.getState().sessions.map((s) => [s.id, s.messages[0].content])).toEqual([
      ['c', 'c'],
      ['b', 'b'],
      ['a', 'a'],
    ]);
    // The next save of a short conversation keeps all the others: the refused one is not
    // carried along in memory to make it fail or to push anything out.
    expect(history.getState().upsertSession(session('short', 'hi', 10))).toBe('saved');
    expect(storedIds()).toEqual(['short', 'c', 'b', 'a']);
    expect(history.getState().sessions.map((s) => s.id)).toEqual(['short', 'c', 'b', 'a']);
    expect((await freshStore()).getState().sessions.map((s) => s.id)).toEqual(['short', 'c', 'b', 'a']);
  });

  it('refuses a conversation that does not fit beside the others even though it would fit alone', async () => {
    const each = 'z'.repeat(1_500);
    localStorage.setItem(KEY, JSON.stringify({ state: { sessions: [session('b', each, 2), session('a', each, 1)] }, version: 0 }));
    const history = await freshStore();
    quota(4_000);
    expect(history.getState().upsertSession(session('new', each, 3))).toBe('storageFull');
    expect(storedIds()).toEqual(['b', 'a']);
  });

  it('still cuts the history to its 100 newest sessions', async () => {
    const history = await freshStore();
    for (let i = 0; i < 101; i++) expect(history.getState().upsertSession(session('s' + i, 'x', i))).toBe('saved');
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
    expect(history.getState().upsertSession(session('a'))).toBe('saved');
    expect(history.getState().sessions.map((s) => s.id)).toEqual(['a']);
  });
});

/**
 * Local storage that counts as the web view does: every key and value against 5 MiB in all, a
 * byte a character when all of a text's characters are Latin-1, two otherwise.
 */
function webViewQuota() {
  const setItem = Storage.prototype.setItem;
  const bytes = (text: string) => {
    for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) > 0xff) return 2 * text.length;
    return text.length;
  };
  vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, key: string, value: string) {
    let used = bytes(key) + bytes(value);
    for (let i = 0; i < this.length; i++) {
      const other = this.key(i)!;
      if (other !== key) used += bytes(other) + bytes(this.getItem(other)!);
    }
    if (used > 5 * 1024 * 1024) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    setItem.call(this, key, value);
  });
}

const historyOf = (sessions: ChatSession[]) => JSON.stringify({ state: { sessions }, version: 0 });

/** An old conversation whose history takes all of the storage but for a byte or so. */
function historyFillingStorage(): string {
  const overhead = historyOf([session('old', '', 1)]).length;
  return historyOf([session('old', '字'.repeat(Math.floor((5 * 1024 * 1024 - KEY.length) / 2) - overhead), 1)]);
}

describe('why a save was refused', () => {
  it.each([
    ['a short conversation, the storage filled by a draft', { 'quorvel-markdown-draft': '字'.repeat(2_621_400) }, session('new', 'hi', 9), 'storageFull'],
    ['a short conversation, the storage filled by the other conversations', { [KEY]: historyFillingStorage() }, session('new', 'hi', 9), 'storageFull'],
    ['a long conversation that fits alone, beside a draft', { 'quorvel-markdown-draft': '字'.repeat(1_500_000) }, session('new', '字'.repeat(1_500_000), 9), 'storageFull'],
    // Latin-1 text takes a byte a character: 4 MB alone, so it fits an empty storage.
    ['a Latin-1 conversation that fits alone, beside cards', { 'quorvel-card-results': 'x'.repeat(1_300_000) }, session('new', 'é'.repeat(4_000_000), 9), 'storageFull'],
    ['a conversation larger than the whole storage', {}, session('new', '字'.repeat(2_700_000), 9), 'tooLarge'],
    ['a conversation larger than the whole storage, beside a draft', { 'quorvel-markdown-draft': 'x'.repeat(1_000) }, session('new', 'x'.repeat(5_300_000), 9), 'tooLarge'],
  ])('%s', async (_name, others: Record<string, string>, next, cause) => {
    for (const [key, value] of Object.entries(others)) localStorage.setItem(key, value);
    const before = { ...localStorage };
    const history = await freshStore();
    const sessionsBefore = history.getState().sessions;
    webViewQuota();
    expect(history.getState().upsertSession(next)).toBe(cause);
    // The refusal changed nothing, whatever its cause.
    expect({ ...localStorage }).toEqual(before);
    expect(history.getState().sessions).toBe(sessionsBefore);
  });

  it('saves the conversation refused for want of room once room is made', async () => {
    localStorage.setItem('quorvel-markdown-draft', '字'.repeat(2_621_400));
    const history = await freshStore();
    webViewQuota();
    expect(history.getState().upsertSession(session('new', 'hi', 9))).toBe('storageFull');
    localStorage.removeItem('quorvel-markdown-draft');
    expect(history.getState().upsertSession(session('new', 'hi', 9))).toBe('saved');
    expect(storedIds()).toEqual(['new']);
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
