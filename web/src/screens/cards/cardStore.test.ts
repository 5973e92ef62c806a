import { describe, expect, it } from 'vitest';
import { cardIdAt, cardPictureIssue, CARD_STORE_KEY, createCardStore, onCardStoreWriteError, type CardStoreFailure } from './cardStore';
import { createPictureStore } from './pictureStore';
import { DEFAULT_CUSTOM_PALETTE, SAMPLE_CARD_SOURCE, type CardItem } from './vocabulary';
import type { LayoutPreset } from '../../services/files/layoutPresetFile';

/** A local storage in memory; `quota` bytes of text at most, like the web view's. */
function memoryStorage(quota = Infinity) {
  const items = new Map<string, string>();
  return {
    items,
    storage: {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => {
        if (v.length > quota) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        items.set(k, v);
      },
      removeItem: (k: string) => void items.delete(k),
    } as unknown as Storage,
  };
}

/**
 * A picture store in memory; `fail` refuses every record, `hold` keeps every write pending, and
 * `gate` keeps each write pending until the promise it gives settles.
 */
function memoryPictures({ fail, hold, gate }: { fail?: unknown; hold?: boolean; gate?: () => Promise<void> } = {}) {
  const records = new Map<string, string>();
  let n = 0;
  const pictures = createPictureStore({
    newId: () => 'id-' + ++n,
    store: async (id, url) => {
      if (hold) await new Promise(() => undefined);
      if (gate) await gate();
      if (fail) throw fail;
      records.set(id, url);
    },
    load: async (id) => records.get(id) ?? null,
  });
  return { pictures, records };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
const PIC = 'data:image/webp;base64,' + 'A'.repeat(4000);
const card = (title: string, image?: string): CardItem => ({
  copy: { title, subtitle: '', sections: [{ heading: 'h', body: 'b' }], footer: '' },
  plan: null,
  ...(image ? { image: { src: image, originalSrc: image, name: 'a.png', mode: 'floating', opacity: 0.9, size: 34, x: 72, y: 22 } } : {}),
});
const preset = (id: string, name = id): LayoutPreset => ({
  id,
  name,
  updatedAt: 1,
  config: { cardStyle: 'swiss', emphasisMode: 'default', themeId: 'family-default', customPalette: DEFAULT_CUSTOM_PALETTE, width: 1080, height: 1080, titleFont: 64, bodyFont: 28, hasFooter: true },
});

function storeWith(stored?: unknown, quota?: number) {
  const mem = memoryStorage(quota);
  if (stored !== undefined) mem.storage.setItem(CARD_STORE_KEY, JSON.stringify(stored));
  const pics = memoryPictures();
  // The persisted-storage helpers read window.localStorage.
  (globalThis as { window?: unknown }).window = { localStorage: mem.storage };
  const store = createCardStore(pics.pictures, () => mem.storage);
  return { store, mem, pics };
}

/** One card over a picture store that refuses every record for want of room. */
function storeOverFullPictures() {
  const mem = memoryStorage();
  const full = memoryPictures({ fail: new DOMException('The quota has been exceeded.', 'QuotaExceededError') });
  (globalThis as { window?: unknown }).window = { localStorage: mem.storage };
  const store = createCardStore(full.pictures, () => mem.storage);
  store.getState().setCards([card('x')]);
  return { mem, full, store };
}

const stored = (mem: ReturnType<typeof memoryStorage>) => JSON.parse(mem.items.get(CARD_STORE_KEY) ?? 'null');

describe('card store', () => {
  it('starts from the defaults on a fresh installation', () => {
    const { store } = storeWith();
    const s = store.getState();
    expect([s.source, s.themeId, s.customPalette, s.layoutPresets, s.cards, s.activeCardIndex]).toEqual([
      SAMPLE_CARD_SOURCE,
      'family-default',
      DEFAULT_CUSTOM_PALETTE,
      [],
      [],
      0,
    ]);
  });

  it.each([
    [1, 0, 0],
    [3, 2, 1],
    [3, 0, 0],
  ])('removeCard with %i cards at %i leaves active index %i', (count, at, active) => {
    const { store } = storeWith();
    store.getState().setCards(Array.from({ length: count }, (_v, i) => card('c' + i)));
    store.getState().removeCard(at);
    expect(store.getState().cards).toHaveLength(count - 1);
    expect(store.getState().activeCardIndex).toBe(active);
  });

  it('moves a re-saved preset to the end and merges imports by id in file order', () => {
    const { store } = storeWith();
    const s = store.getState;
    ['a', 'b', 'c'].forEach((id) => s().saveLayoutPreset(preset(id)));
    s().saveLayoutPreset(preset('a', 'again'));
    expect(s().layoutPresets.map((p) => p.id)).toEqual(['b', 'c', 'a']);
    s().importLayoutPresets([preset('x'), preset('b', 'new b')]);
    expect(s().layoutPresets.map((p) => p.name)).toEqual(['c', 'again', 'x', 'new b']);
    s().removeLayoutPreset('x');
    expect(s().layoutPresets.map((p) => p.id)).toEqual(['c', 'a', 'b']);
  });

  it('ignores an index that names no card', () => {
    const { store } = storeWith();
    store.getState().setCards([card('one')]);
    const before = store.getState().cards;
    store.getState().setCardCopy(3, card('x').copy);
    store.getState().setCardImage(-1, undefined);
    expect(store.getState().cards).toBe(before);
  });

  it('loads an earlier state without presets and keeps its cards', () => {
    const { store } = storeWith({ state: { source: 's', cards: [card('kept')], activeCardIndex: 0 }, version: 0 });
    expect(store.getState().layoutPresets).toEqual([]);
    expect(store.getState().cards[0].copy.title).toBe('kept');
  });

  it('refuses an envelope of another version and stored junk in a field', () => {
    expect(storeWith({ state: { source: 'x' }, version: 1 }).store.getState().source).toBe(SAMPLE_CARD_SOURCE);
    const { store } = storeWith({ state: { source: 'kept', cards: 'nope', themeId: 7 }, version: 0 });
    expect([store.getState().source, store.getState().cards, store.getState().themeId]).toEqual(['kept', [], 'family-default']);
  });
});

describe('card pictures in storage', () => {
  it('stores pictures as references and loads them back as data URLs', async () => {
    const first = storeWith();
    first.store.getState().setCards([card('a', PIC), card('b')]);
    await flush();
    const text = first.mem.items.get(CARD_STORE_KEY) ?? '';
    expect(text).not.toContain('base64');
    const image = stored(first.mem).state.cards[0].image;
    expect(image.src).toMatch(/^qv-image:\/\//);
    expect(image.originalSrc).toBe(image.src);

    // A new page over the same storage and pictures.
    (globalThis as { window?: unknown }).window = { localStorage: first.mem.storage };
    const again = createCardStore(first.pics.pictures, () => first.mem.storage);
    await flush();
    expect(again.getState().cards[0].image?.src).toBe(PIC);
    expect(again.getState().cards[1].image).toBeUndefined();
  });

  it('moves inline pictures of an older state into the picture store', async () => {
    const { store, mem, pics } = storeWith({ state: { cards: [card('old', PIC)] }, version: 0 });
    expect(store.getState().cards[0].image?.src).toBe(PIC);
    await flush();
    await flush();
    expect(stored(mem).state.cards[0].image.src).toMatch(/^qv-image:\/\//);
    expect([...pics.records.values()]).toEqual([PIC]);
  });

  it('keeps what is stored and reports a refused write, naming a new picture', async () => {
    const { store, mem } = storeWith(undefined, 3000);
    store.getState().setCards([card('small')]);
    const before = mem.items.get(CARD_STORE_KEY);
    const failures: CardStoreFailure[] = [];
    const stop = onCardStoreWriteError((f) => failures.push(f));
    store.getState().setSource('长'.repeat(4000));
    store.getState().setCardImage(0, card('x', PIC).image);
    stop();
    expect(failures).toEqual([
      { loss: 'cards', full: true, message: 'The quota has been exceeded.' },
      { loss: 'cardsAndPicture', full: true, message: 'The quota has been exceeded.' },
    ]);
    expect(mem.items.get(CARD_STORE_KEY)).toBe(before);
  });

  it('writes edits at once while a picture is still being stored', async () => {
    const mem = memoryStorage();
    const slow = memoryPictures({ hold: true });
    (globalThis as { window?: unknown }).window = { localStorage: mem.storage };
    const store = createCardStore(slow.pictures, () => mem.storage);
    store.getState().setCards([card('x')]);
    store.getState().setCardImage(0, card('x', PIC).image);
    store.getState().setCardCopy(0, { ...card('edited').copy });
    const written = stored(mem).state.cards[0];
    expect(written.copy.title).toBe('edited');
    expect(written.image.src).toBe('qv-image://id-1');

    // The program ended before the record was written: the next page says so on the card.
    const again = createCardStore(memoryPictures().pictures, () => mem.storage);
    await flush();
    await flush();
    expect(again.getState().cards[0].copy.title).toBe('edited');
    expect(cardPictureIssue(again.getState(), again.getState().cards[0])).toEqual({ kind: 'lost' });
  });

  it('reports a picture that cannot be stored on its card, stores the card without it and keeps later edits', async () => {
    const { mem, full, store } = storeOverFullPictures();
    const failures: CardStoreFailure[] = [];
    const stop = onCardStoreWriteError((f) => failures.push(f));
    store.getState().setCardImage(0, card('x', PIC).image);
    await full.pictures.settled();
    stop();
    expect(failures).toEqual([{ loss: 'picture', full: true, message: '' }]);
    expect(cardPictureIssue(store.getState(), store.getState().cards[0])).toEqual({ kind: 'full' });
    expect(stored(mem).state.cards[0].image).toBeUndefined();
    // The picture is still shown, and not stored again with each edit.
    store.getState().setCardCopy(0, card('later').copy);
    await full.pictures.settled();
    expect(store.getState().cards[0].image?.src).toBe(PIC);
    expect(stored(mem).state.cards[0]).toEqual({ copy: card('later').copy, plan: null });
    expect(full.records.size).toBe(0);
  });

  it('stores a picture once however often the state is written', async () => {
    const { store, pics } = storeWith();
    store.getState().setCards([card('a', PIC), card('b', PIC)]);
    store.getState().setSource('one');
    store.getState().setSource('two');
    await flush();
    store.getState().setSource('three');
    await flush();
    expect(pics.records.size).toBe(1);
  });
});

describe('adding a picture', () => {
  /** Two cards, the first with a stored picture; picture writes from then on wait until `release`. */
  async function gatedStore() {
    const mem = memoryStorage();
    const waiting: (() => void)[] = [];
    let held = false;
    const gate = () => (held ? new Promise<void>((r) => waiting.push(r)) : Promise.resolve());
    const pics = memoryPictures({ gate });
    (globalThis as { window?: unknown }).window = { localStorage: mem.storage };
    const store = createCardStore(pics.pictures, () => mem.storage);
    store.getState().setCards([card('a', PIC), card('b')]);
    await pics.pictures.settled();
    held = true;
    return { store, mem, pics, release: () => waiting.splice(0).forEach((r) => r()) };
  }
  const NEW = 'data:image/jpeg;base64,' + 'B'.repeat(4000);
  const picture = () => card('x', NEW).image;

  it('shows the picture only once it is stored, and the stored cards then name its record', async () => {
    const { store, mem, pics, release } = await gatedStore();
    const id = cardIdAt(store.getState(), 0) as string;
    const adding = store.getState().addCardImageById(id, NEW, picture);
    await flush();
    // Edits meanwhile are written at once; the card keeps its earlier picture.
    store.getState().setCardCopy(0, card('edited').copy);
    expect(store.getState().cards[0].image?.src).toBe(PIC);
    expect(stored(mem).state.cards[0].copy.title).toBe('edited');
    release();
    expect(await adding).toBe('added');
    expect(store.getState().cards[0].image?.src).toBe(NEW);
    const ref = stored(mem).state.cards[0].image.src as string;
    expect(pics.records.get(ref.replace('qv-image://', ''))).toBe(NEW);
    // Not written a second time by the next state.
    store.getState().setSource('later');
    await pics.pictures.settled();
    expect([...pics.records.values()].filter((url) => url === NEW)).toHaveLength(1);
  });

  it('says "gone" for a card removed while its picture was stored', async () => {
    const { store, release } = await gatedStore();
    const id = cardIdAt(store.getState(), 1) as string;
    const adding = store.getState().addCardImageById(id, NEW, picture);
    await flush();
    store.getState().removeCard(1);
    release();
    expect(await adding).toBe('gone');
    expect(store.getState().cards.map((c) => c.image?.src)).toEqual([PIC]);
  });

  it('reports a picture that cannot be stored and leaves the card as it was', async () => {
    const { store } = storeOverFullPictures();
    const failures: CardStoreFailure[] = [];
    const stop = onCardStoreWriteError((f) => failures.push(f));
    expect(await store.getState().addCardImageById(cardIdAt(store.getState(), 0) as string, NEW, picture)).toBe('failed');
    stop();
    expect(failures).toEqual([{ loss: 'picture', full: true, message: 'The quota has been exceeded.' }]);
    expect(store.getState().cards[0].image).toBeUndefined();
    expect(cardPictureIssue(store.getState(), store.getState().cards[0])).toBeUndefined();
  });
});

describe('card identity', () => {
  it('finds a card by identity after others were removed, and not once it is gone', () => {
    const { store } = storeWith();
    store.getState().setCards([card('a'), card('b'), card('c')]);
    const id = cardIdAt(store.getState(), 2) as string;
    store.getState().removeCard(0);
    expect(store.getState().setCardImageById(id, () => card('c', PIC).image)).toBe(true);
    expect(store.getState().cards[1].image?.src).toBe(PIC);
    store.getState().removeCard(1);
    expect(store.getState().setCardImageById(id, () => card('c', PIC).image)).toBe(false);
  });

  it('keeps identities by position across a new set', () => {
    const { store } = storeWith();
    store.getState().setCards([card('a'), card('b')]);
    const ids = store.getState().cardIds;
    store.getState().setCards([card('x'), card('y'), card('z')]);
    expect(store.getState().cardIds.slice(0, 2)).toEqual(ids);
    expect(new Set(store.getState().cardIds).size).toBe(3);
  });
});
