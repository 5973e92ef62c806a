// Card pictures in the image store: which data URL has which "qv-image://" reference. A picture
// the user adds is written first and handed to its card only then, so a card never shows one
// that a restart would not; a data URL a stored state brings along (an older state's inline
// picture) gets its reference at once and its record is written in the background.
import { IMAGE_REF_SCHEME, loadLocalImage, newImageId, storeLocalImageAs } from '../../services/stores/imageStore';
import { isQuotaError } from '../../services/stores/refusedWrites';

/** Why a picture is not in the image store. */
export type PictureIssue =
  /** The store refused it for want of room. */
  | { kind: 'full' }
  /** Its card names a record that was never written (the program ended first). */
  | { kind: 'lost' }
  | { kind: 'failed'; message: string };

export function issueOfError(error: unknown): PictureIssue {
  if (isQuotaError(error)) return { kind: 'full' };
  const message = error instanceof Error ? error.message || error.name : String(error);
  return { kind: 'failed', message };
}

export interface PictureStore {
  isInline: (src: string) => boolean;
  isRef: (src: string) => boolean;
  /**
   * The reference of a data URL. A data URL seen for the first time gets a new reference and
   * its record is written from now on; one whose record could not be written has none (null).
   */
  refOf: (url: string) => string | null;
  /**
   * Writes the data URL's record (unless it has one already) and, once it is written, calls
   * `place` in the same turn, so a state written from there names a record that exists.
   * Rejects with the store's error when the record cannot be written; `place` is not called.
   */
  add: (url: string, place: () => void) => Promise<void>;
  /** Reference → data URL for the references whose record exists. */
  loadAll: (refs: string[]) => Promise<Map<string, string>>;
  /** Forgets every data URL but these (pictures no card shows any more). */
  keepOnly: (urls: string[]) => void;
  /** Tells the listener of each data URL whose record could not be written; gives the unsubscribe function. */
  onFailure: (listener: (url: string, issue: PictureIssue) => void) => () => void;
  /** Settles once every record asked for so far is written or has failed. */
  settled: () => Promise<void>;
}

export interface PictureBackend {
  newId: () => string;
  store: (id: string, dataUrl: string) => Promise<void>;
  load: (id: string) => Promise<string | null>;
}

export function createPictureStore(backend: PictureBackend): PictureStore {
  const refByUrl = new Map<string, string>();
  const failed = new Set<string>();
  const pending = new Set<Promise<void>>();
  /** The background write of each data URL that refOf gave a reference to, while it runs. */
  const writing = new Map<string, Promise<void>>();
  const listeners = new Set<(url: string, issue: PictureIssue) => void>();
  const track = (task: Promise<void>) => {
    pending.add(task);
    void task.then(
      () => pending.delete(task),
      () => pending.delete(task),
    );
  };
  const write = (url: string, ref: string) => {
    const task = backend.store(ref.slice(IMAGE_REF_SCHEME.length), url).then(
      () => undefined,
      (error: unknown) => {
        if (refByUrl.get(url) === ref) refByUrl.delete(url);
        failed.add(url);
        const issue = issueOfError(error);
        for (const listener of listeners) listener(url, issue);
      },
    );
    track(task);
    writing.set(url, task);
    void task.then(() => {
      if (writing.get(url) === task) writing.delete(url);
    });
  };
  return {
    isInline: (src) => typeof src === 'string' && src.startsWith('data:'),
    isRef: (src) => typeof src === 'string' && src.startsWith(IMAGE_REF_SCHEME),
    refOf: (url) => {
      if (failed.has(url)) return null;
      let ref = refByUrl.get(url);
      if (ref === undefined) {
        ref = IMAGE_REF_SCHEME + backend.newId();
        refByUrl.set(url, ref);
        write(url, ref);
      }
      return ref;
    },
    add: async (url, place) => {
      for (let running = writing.get(url); running !== undefined; running = writing.get(url)) await running;
      if (refByUrl.has(url)) {
        place();
        return;
      }
      const ref = IMAGE_REF_SCHEME + backend.newId();
      const task = backend.store(ref.slice(IMAGE_REF_SCHEME.length), url);
      track(task.then(() => undefined, () => undefined));
      await task;
      failed.delete(url);
      refByUrl.set(url, ref);
      place();
    },
    loadAll: async (refs) => {
      const urls = new Map<string, string>();
      const found = await Promise.all(refs.map((ref) => backend.load(ref.slice(IMAGE_REF_SCHEME.length))));
      refs.forEach((ref, i) => {
        const url = found[i];
        if (url === null) return;
        urls.set(ref, url);
        refByUrl.set(url, ref);
      });
      return urls;
    },
    keepOnly: (urls) => {
      const keep = new Set(urls);
      for (const url of [...refByUrl.keys()]) if (!keep.has(url)) refByUrl.delete(url);
      for (const url of [...failed]) if (!keep.has(url)) failed.delete(url);
    },
    onFailure: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    settled: async () => {
      while (pending.size > 0) await Promise.all([...pending]);
    },
  };
}

export const cardPictureStore = createPictureStore({ newId: newImageId, store: storeLocalImageAs, load: loadLocalImage });
