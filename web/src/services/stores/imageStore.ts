// Pictures of the article live in IndexedDB; the Markdown holds "qv-image://<id>" instead.
import { trackWrite } from './pendingWrites';

export const IMAGE_DB_NAME = 'quorvel-images';
export const IMAGE_DB_VERSION = 1;
export const IMAGE_STORE_NAME = 'images';
export const IMAGE_REF_SCHEME = 'qv-image://';

/** ![alt](qv-image://id) — nothing may stand between the id and ")". */
export const IMAGE_REF_PATTERN = /!\[([^\]]*)\]\(qv-image:\/\/([A-Za-z0-9-]+)\)/g;
/** ![alt](data:image/…;base64,…) with one of the four picture types. */
export const INLINE_IMAGE_PATTERN = /!\[([^\]]*)\]\((data:image\/(?:png|jpeg|gif|webp);base64,[A-Za-z0-9+/=]+)\)/gi;

function errorOf(source: { error?: DOMException | null } | null | undefined, fallback: string): Error {
  const error = source?.error;
  if (error) return error instanceof Error ? error : new Error(String(error));
  return new Error(fallback);
}

/** Opens (and on first use creates) the image database. */
export function openImageDatabase(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(IMAGE_DB_NAME, IMAGE_DB_VERSION);
    } catch (error) {
      reject(error instanceof Error ? error : new Error('无法打开本地图片存储'));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(IMAGE_STORE_NAME)) db.createObjectStore(IMAGE_STORE_NAME);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(errorOf(request, '无法打开本地图片存储'));
    request.onblocked = () => reject(new Error('无法打开本地图片存储'));
  });
}

/** A new record id. */
export const newImageId = (): string => crypto.randomUUID();

/** Stores a data URL under a new id and gives its reference text. */
export async function storeLocalImage(dataUrl: string): Promise<string> {
  const id = newImageId();
  await storeLocalImageAs(id, dataUrl);
  return IMAGE_REF_SCHEME + id;
}

/** Stores a data URL under the given id; settles once the record is written. */
export function storeLocalImageAs(id: string, dataUrl: string): Promise<void> {
  return trackWrite(writeImageRecord(id, dataUrl));
}

async function writeImageRecord(id: string, dataUrl: string): Promise<void> {
  const db = await openImageDatabase();
  try {
    await new Promise<void>((resolve, reject) => {
      let tx: IDBTransaction;
      try {
        tx = db.transaction(IMAGE_STORE_NAME, 'readwrite');
        tx.objectStore(IMAGE_STORE_NAME).put(dataUrl, id);
      } catch (error) {
        reject(error instanceof Error ? error : new Error('保存本地图片失败'));
        return;
      }
      tx.oncomplete = () => resolve();
      tx.onerror = () => reject(errorOf(tx, '保存本地图片失败'));
      tx.onabort = () => reject(errorOf(tx, '保存本地图片失败'));
    });
  } finally {
    db.close();
  }
}

/** The stored data URL, or null when there is none (or the record is not a text). */
export async function loadLocalImage(id: string): Promise<string | null> {
  const db = await openImageDatabase();
  try {
    return await new Promise<string | null>((resolve, reject) => {
      let request: IDBRequest;
      try {
        request = db.transaction(IMAGE_STORE_NAME, 'readonly').objectStore(IMAGE_STORE_NAME).get(id);
      } catch (error) {
        reject(error instanceof Error ? error : new Error('读取本地图片失败'));
        return;
      }
      request.onsuccess = () => resolve(typeof request.result === 'string' ? request.result : null);
      request.onerror = () => reject(errorOf(request, '读取本地图片失败'));
    });
  } finally {
    db.close();
  }
}

/** Replaces every local image reference by its data URL; fails whole on a missing image. */
export async function resolveImageRefs(markdown: string): Promise<string> {
  const ids = [...new Set(Array.from(markdown.matchAll(IMAGE_REF_PATTERN), (m) => m[2]))];
  if (ids.length === 0) return markdown;
  const urls = await Promise.all(ids.map((id) => loadLocalImage(id)));
  const byId = new Map<string, string>();
  ids.forEach((id, i) => {
    const url = urls[i];
    if (url === null) throw new Error('找不到本地图片：' + id);
    byId.set(id, url);
  });
  // A replacer function keeps "$" in a data URL from being read as a pattern.
  return markdown.replace(IMAGE_REF_PATTERN, (_m, alt: string, id: string) => '![' + alt + '](' + byId.get(id) + ')');
}

/** Moves every inline Base64 picture into the store, in text order. */
export async function migrateInlineImages(markdown: string): Promise<string> {
  const matches = Array.from(markdown.matchAll(INLINE_IMAGE_PATTERN));
  if (matches.length === 0) return markdown;
  let result = markdown;
  for (const match of matches) {
    const ref = await storeLocalImage(match[2]);
    const whole = match[0];
    const at = result.indexOf(whole);
    if (at < 0) continue;
    result = result.slice(0, at) + '![' + match[1] + '](' + ref + ')' + result.slice(at + whole.length);
  }
  return result;
}
