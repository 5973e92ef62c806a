// Moving inline Base64 pictures of a draft or an imported file into the image store, reusing
// the record of an identical picture that is already stored. The draft keeps its inline
// pictures until the next save, so without reuse every visit of the screen would store them
// all again and the store would grow without bound.
import {
  IMAGE_REF_SCHEME,
  IMAGE_STORE_NAME,
  INLINE_IMAGE_PATTERN,
  openImageDatabase,
  storeLocalImage,
} from '../../services/stores/imageStore';

/** The ids of stored records whose data URL is one of `wanted`, found in one pass over the store. */
export async function findStoredImages(wanted: Set<string>): Promise<Map<string, string>> {
  const found = new Map<string, string>();
  if (wanted.size === 0) return found;
  const lengths = new Set([...wanted].map((url) => url.length));
  const db = await openImageDatabase();
  try {
    await new Promise<void>((resolve, reject) => {
      let request: IDBRequest<IDBCursorWithValue | null>;
      try {
        request = db.transaction(IMAGE_STORE_NAME, 'readonly').objectStore(IMAGE_STORE_NAME).openCursor();
      } catch (error) {
        reject(error instanceof Error ? error : new Error('读取本地图片失败'));
        return;
      }
      request.onsuccess = () => {
        const cursor = request.result;
        if (!cursor) {
          resolve();
          return;
        }
        const value: unknown = cursor.value;
        if (typeof value === 'string' && lengths.has(value.length) && wanted.has(value) && !found.has(value)) {
          found.set(value, String(cursor.key));
        }
        if (found.size === wanted.size) resolve();
        else cursor.continue();
      };
      request.onerror = () => reject(request.error ?? new Error('读取本地图片失败'));
    });
  } finally {
    db.close();
  }
  return found;
}

/** Data URL → local image reference, for every inline picture of the text. */
export async function storeInlineImages(markdown: string): Promise<Map<string, string>> {
  const urls = new Set(Array.from(markdown.matchAll(INLINE_IMAGE_PATTERN), (m) => m[2]));
  const refs = new Map<string, string>();
  if (urls.size === 0) return refs;
  for (const [url, id] of await findStoredImages(urls)) refs.set(url, IMAGE_REF_SCHEME + id);
  for (const url of urls) {
    if (!refs.has(url)) refs.set(url, await storeLocalImage(url));
  }
  return refs;
}

/** Replaces the inline pictures that `refs` knows by their references; others stay. */
export function replaceInlineImages(markdown: string, refs: Map<string, string>): string {
  if (refs.size === 0) return markdown;
  return markdown.replace(INLINE_IMAGE_PATTERN, (whole, alt: string, url: string) => {
    const ref = refs.get(url);
    return ref === undefined ? whole : '![' + alt + '](' + ref + ')';
  });
}

export async function migrateInlineImagesReusing(markdown: string): Promise<string> {
  return replaceInlineImages(markdown, await storeInlineImages(markdown));
}
