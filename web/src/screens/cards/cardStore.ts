// The card studio's persisted state. Local storage holds about 5 MB here, so pictures do not
// travel inside the stored JSON: they live in the image store and the stored cards carry
// "qv-image://" references; in memory every picture is its data URL again.
import { create, type StoreApi } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { isRecord, mergeStoredMembers, readEnvelope, STORE_VERSION } from '../../services/stores/persistedStorage';
import type { LayoutPreset } from '../../services/files/layoutPresetFile';
import {
  DEFAULT_CUSTOM_PALETTE,
  SAMPLE_CARD_SOURCE,
  type CardCopy,
  type CardImage,
  type CardItem,
  type CardPalette,
} from './vocabulary';
import { trackWrite } from '../../services/stores/pendingWrites';
import { isQuotaError } from '../../services/stores/refusedWrites';
import { cardPictureStore, type PictureIssue, type PictureStore } from './pictureStore';

export const CARD_STORE_KEY = 'quorvel-card-results';

export interface CardStoreData {
  source: string;
  themeId: string;
  customPalette: CardPalette;
  layoutPresets: LayoutPreset[];
  cards: CardItem[];
  activeCardIndex: number;
}

export interface CardStoreState extends CardStoreData {
  /**
   * One identity per card, parallel to `cards` and kept in memory only. A picture that finishes
   * after its card moved or was removed finds the card by it.
   */
  cardIds: string[];
  /**
   * Pictures that are not in the picture store, by the data URL or reference a card shows, and
   * why. Kept in memory only; a card whose picture is listed says so.
   */
  pictureIssues: ReadonlyMap<string, PictureIssue>;
  setSource: (source: string) => void;
  setThemeId: (id: string) => void;
  setCustomPalette: (palette: Partial<CardPalette>) => void;
  saveLayoutPreset: (preset: LayoutPreset) => void;
  removeLayoutPreset: (id: string) => void;
  importLayoutPresets: (presets: LayoutPreset[]) => void;
  setCards: (cards: CardItem[]) => void;
  setActiveCardIndex: (index: number) => void;
  setCardCopy: (index: number, copy: CardCopy) => void;
  setCardImage: (index: number, image: CardImage | undefined) => void;
  /** Replaces the picture of the card with that identity; false when the card is gone. */
  setCardImageById: (id: string, image: (current: CardImage | undefined) => CardImage | undefined) => boolean;
  /**
   * Stores the picture `src` in the picture store and only then gives the card with that identity
   * the picture `image` makes of its current one, so that a picture a card shows is one a restart
   * shows. "gone" when the card is no more; "failed" when the picture could not be stored (said
   * like any refused write); the card then keeps the picture it had.
   */
  addCardImageById: (
    id: string,
    src: string,
    image: (current: CardImage | undefined) => CardImage | undefined,
  ) => Promise<'added' | 'gone' | 'failed'>;
  removeCard: (index: number) => void;
}

let nextCardId = 1;
const newCardId = (): string => 'card-' + nextCardId++;

export const CARD_STORE_DEFAULTS: CardStoreData = {
  source: SAMPLE_CARD_SOURCE,
  themeId: 'family-default',
  customPalette: DEFAULT_CUSTOM_PALETTE,
  layoutPresets: [],
  cards: [],
  activeCardIndex: 0,
};

const isCardList = (value: unknown): boolean =>
  Array.isArray(value) && value.every((card) => isRecord(card) && isRecord(card.copy));

const PERSISTED_CHECKS = {
  source: (v: unknown) => typeof v === 'string',
  themeId: (v: unknown) => typeof v === 'string',
  customPalette: isRecord,
  layoutPresets: Array.isArray,
  cards: isCardList,
  activeCardIndex: (v: unknown) => typeof v === 'number' && Number.isInteger(v),
};

export function persistedPart(state: CardStoreData): CardStoreData {
  return {
    source: state.source,
    themeId: state.themeId,
    customPalette: state.customPalette,
    layoutPresets: state.layoutPresets,
    cards: state.cards,
    activeCardIndex: state.activeCardIndex,
  };
}

// --- persistence ---------------------------------------------------------------------------

/** What a refused write leaves unsaved: the card changes, with or without a new picture, or a picture. */
export type StoreLoss = 'cards' | 'cardsAndPicture' | 'picture';

/** A state or a picture that could not be stored, or stored pictures that could not be read. */
export interface CardStoreFailure {
  loss: StoreLoss | 'reading';
  /** The web view's storage for the program is full. */
  full: boolean;
  message: string;
}

type WriteErrorListener = (failure: CardStoreFailure) => void;
const writeErrorListeners = new Set<WriteErrorListener>();

/** Tells the listener whenever a state or a picture could not be stored; gives the unsubscribe function. */
export function onCardStoreWriteError(listener: WriteErrorListener): () => void {
  writeErrorListeners.add(listener);
  return () => writeErrorListeners.delete(listener);
}

function reportFailure(failure: CardStoreFailure): void {
  for (const listener of writeErrorListeners) listener(failure);
}

function reportWriteError(error: unknown, loss: CardStoreFailure['loss']): void {
  const message = error instanceof Error ? error.message || error.name : String(error);
  reportFailure({ loss, full: isQuotaError(error), message });
}

const pictureFields = (image: CardImage | undefined): string[] => (image ? [image.src, image.originalSrc] : []);

/**
 * The cards as they are stored: every data-URL picture replaced by its reference. A picture
 * with a data URL that has no reference (its record could not be written) is left out.
 */
function cardsWithRefs(cards: CardItem[], refs: Map<string, string | null>): CardItem[] {
  return cards.map((card) => {
    const image = card.image;
    if (!image) return card;
    const src = refs.has(image.src) ? refs.get(image.src) : image.src;
    const originalSrc = refs.has(image.originalSrc) ? refs.get(image.originalSrc) : image.originalSrc;
    if (src === null || originalSrc === null) return withImage(card, undefined);
    return src === image.src && originalSrc === image.originalSrc ? card : { ...card, image: { ...image, src: src as string, originalSrc: originalSrc as string } };
  });
}

/**
 * A persist storage that writes every state at once, with its pictures as references: a new
 * picture gets its reference now and is written into the picture store meanwhile. A refused
 * write leaves the stored text as it was and is reported.
 */
export function cardStorage(pictures: PictureStore, storage: () => Storage | null): PersistStorage<CardStoreData> {
  let storedRefs = new Set<string>();
  return {
    getItem: (name) => readEnvelope(name) as StorageValue<CardStoreData> | null,
    setItem: (name, value) => {
      const target = storage();
      if (!target) return;
      const state = value.state;
      const urls = state.cards.flatMap((card) => pictureFields(card.image)).filter(pictures.isInline);
      const refs = new Map(urls.map((url) => [url, pictures.refOf(url)]));
      const written = [...refs.values()].filter((ref): ref is string => ref !== null);
      try {
        const text = JSON.stringify({ state: { ...state, cards: cardsWithRefs(state.cards, refs) }, version: STORE_VERSION });
        target.setItem(name, text);
        storedRefs = new Set(written);
        // Only the stored state's pictures need their references from here on.
        pictures.keepOnly(urls);
      } catch (error) {
        reportWriteError(error, written.some((ref) => !storedRefs.has(ref)) ? 'cardsAndPicture' : 'cards');
      }
    },
    removeItem: (name) => storage()?.removeItem(name),
  };
}

function browserStorage(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

// --- the store -----------------------------------------------------------------------------

function replaceAt<T>(list: T[], index: number, item: T): T[] {
  const next = list.slice();
  next[index] = item;
  return next;
}

const validIndex = (list: unknown[], index: number): boolean => Number.isInteger(index) && index >= 0 && index < list.length;

function withImage(card: CardItem, image: CardImage | undefined): CardItem {
  if (image) return { ...card, image };
  const rest = { ...card };
  delete rest.image;
  return rest;
}

export function createCardStore(pictures: PictureStore, storage: () => Storage | null = browserStorage) {
  const store = create<CardStoreState>()(
    persist<CardStoreState, [], [], CardStoreData>(
      (set, get) => ({
        ...CARD_STORE_DEFAULTS,
        cardIds: [],
        pictureIssues: new Map(),
        setSource: (source) => set({ source }),
        setThemeId: (themeId) => set({ themeId }),
        setCustomPalette: (palette) => set((s) => ({ customPalette: { ...s.customPalette, ...palette } })),
        saveLayoutPreset: (preset) =>
          set((s) => ({ layoutPresets: [...s.layoutPresets.filter((p) => p.id !== preset.id), preset] })),
        removeLayoutPreset: (id) => set((s) => ({ layoutPresets: s.layoutPresets.filter((p) => p.id !== id) })),
        importLayoutPresets: (presets) =>
          set((s) => {
            const ids = new Set(presets.map((p) => p.id));
            return { layoutPresets: [...s.layoutPresets.filter((p) => !ids.has(p.id)), ...presets] };
          }),
        // Pictures stay with positions across a new set, and so do identities.
        setCards: (cards) =>
          set((s) => ({ cards, cardIds: cards.map((_c, i) => s.cardIds[i] ?? newCardId()), activeCardIndex: 0 })),
        setActiveCardIndex: (activeCardIndex) => set({ activeCardIndex }),
        setCardCopy: (index, copy) =>
          set((s) => (validIndex(s.cards, index) ? { cards: replaceAt(s.cards, index, { ...s.cards[index], copy }) } : {})),
        setCardImage: (index, image) =>
          set((s) => (validIndex(s.cards, index) ? { cards: replaceAt(s.cards, index, withImage(s.cards[index], image)) } : {})),
        setCardImageById: (id, update) => {
          const index = get().cardIds.indexOf(id);
          if (index < 0 || index >= get().cards.length) return false;
          set((s) => ({ cards: replaceAt(s.cards, index, withImage(s.cards[index], update(s.cards[index].image))) }));
          return true;
        },
        addCardImageById: async (id, src, image) => {
          if (!get().cardIds.includes(id)) return 'gone';
          let added = false;
          try {
            await trackWrite(pictures.add(src, () => (added = get().setCardImageById(id, image))));
          } catch (error) {
            reportWriteError(error, 'picture');
            return 'failed';
          }
          return added ? 'added' : 'gone';
        },
        removeCard: (index) =>
          set((s) => {
            if (!validIndex(s.cards, index)) return {};
            const cards = s.cards.filter((_c, i) => i !== index);
            const cardIds = s.cardIds.filter((_c, i) => i !== index);
            return { cards, cardIds, activeCardIndex: Math.max(0, Math.min(index, cards.length - 1)) };
          }),
      }),
      {
        name: CARD_STORE_KEY,
        version: 0,
        storage: cardStorage(pictures, storage),
        partialize: persistedPart,
        merge: (stored, current) => {
          const next = mergeStoredMembers(stored, current, PERSISTED_CHECKS);
          return { ...next, cardIds: next.cards.map(() => newCardId()) };
        },
        onRehydrateStorage: () => (state) => {
          // Runs inside create(); the store is assigned before the first await returns.
          if (state) void loadStoredPictures(state.cards, pictures, () => store);
        },
      },
    ),
  );
  pictures.onFailure((url, issue) => {
    // Written again, the state leaves the picture out, so that no card names a missing record.
    store.setState((s) => ({ pictureIssues: new Map(s.pictureIssues).set(url, issue) }));
    reportFailure({ loss: 'picture', full: issue.kind === 'full', message: issue.kind === 'failed' ? issue.message : '' });
  });
  return store;
}

/** Why the picture of this card is not stored, or undefined when it is (or it has none). */
export function cardPictureIssue(state: Pick<CardStoreState, 'pictureIssues'>, card: CardItem | undefined): PictureIssue | undefined {
  return card?.image ? state.pictureIssues.get(card.image.src) : undefined;
}


/** The identity of the card at that index, or null. */
export function cardIdAt(state: Pick<CardStoreState, 'cardIds' | 'cards'>, index: number): string | null {
  return validIndex(state.cards, index) ? (state.cardIds[index] ?? null) : null;
}

/**
 * Puts the data URLs of the stored references back into the cards. Runs once after loading;
 * cards are matched by their references, so edits made meanwhile stay.
 */
async function loadStoredPictures(cards: CardItem[], pictures: PictureStore, storeOf: () => StoreApi<CardStoreState>): Promise<void> {
  const refs = [...new Set(cards.flatMap((card) => pictureFields(card.image)).filter(pictures.isRef))];
  const inline = cards.some((card) => pictureFields(card.image).some(pictures.isInline));
  let urls: Map<string, string>;
  try {
    urls = await pictures.loadAll(refs);
  } catch (error) {
    // The references stay, so nothing stored is lost; the pictures are simply not shown.
    reportWriteError(error, 'reading');
    return;
  }
  const store = storeOf();
  const lost = refs.filter((ref) => !urls.has(ref));
  if (lost.length > 0) {
    store.setState((s) => {
      const issues = new Map(s.pictureIssues);
      for (const ref of lost) issues.set(ref, { kind: 'lost' });
      return { pictureIssues: issues };
    });
  }
  if (urls.size > 0) {
    store.setState((s) => ({
      cards: s.cards.map((card) => {
        const image = card.image;
        if (!image) return card;
        const src = urls.get(image.src) ?? image.src;
        const originalSrc = urls.get(image.originalSrc) ?? image.originalSrc;
        return src === image.src && originalSrc === image.originalSrc ? card : { ...card, image: { ...image, src, originalSrc } };
      }),
    }));
  } else if (inline) {
    // An older state with inline pictures: write it once so they move into the picture store.
    store.setState({});
  }
}

export const useCardStore = createCardStore(cardPictureStore);
