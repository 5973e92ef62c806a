// Card pictures in the image store: which data URL has which "qv-image://" reference.
import { IMAGE_REF_SCHEME, loadLocalImage, storeLocalImage } from '../../services/imageStore';

export interface PictureStore {
  isInline: (src: string) => boolean;
  isRef: (src: string) => boolean;
  /** Whether the data URL already has a stored record. */
  knownRef: (url: string) => boolean;
  /** The references of those data URLs that have one. */
  refsFor: (urls: string[]) => Map<string, string>;
  /** Stores every data URL that has no record yet. */
  storeAll: (urls: string[]) => Promise<void>;
  /** Reference → data URL for the references whose record exists. */
  loadAll: (refs: string[]) => Promise<Map<string, string>>;
  /** Forgets every data URL but these (pictures no card shows any more). */
  keepOnly: (urls: string[]) => void;
}

export interface PictureBackend {
  store: (dataUrl: string) => Promise<string>;
  load: (id: string) => Promise<string | null>;
}

export function createPictureStore(backend: PictureBackend): PictureStore {
  const refByUrl = new Map<string, string>();
  const pending = new Map<string, Promise<string>>();
  const storeOne = (url: string): Promise<string> => {
    const running = pending.get(url);
    if (running) return running;
    const task = backend.store(url).then(
      (ref) => {
        refByUrl.set(url, ref);
        pending.delete(url);
        return ref;
      },
      (error: unknown) => {
        pending.delete(url);
        throw error;
      },
    );
    pending.set(url, task);
    return task;
  };
  return {
    isInline: (src) => typeof src === 'string' && src.startsWith('data:'),
    isRef: (src) => typeof src === 'string' && src.startsWith(IMAGE_REF_SCHEME),
    knownRef: (url) => refByUrl.has(url),
    refsFor: (urls) => {
      const refs = new Map<string, string>();
      for (const url of urls) {
        const ref = refByUrl.get(url);
        if (ref !== undefined) refs.set(url, ref);
      }
      return refs;
    },
    storeAll: async (urls) => {
      for (const url of new Set(urls)) if (!refByUrl.has(url)) await storeOne(url);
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
    },
  };
}

export const cardPictureStore = createPictureStore({ store: storeLocalImage, load: loadLocalImage });
