import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it } from 'vitest';
import { migrateInlineImagesReusing, replaceInlineImages, storeInlineImages } from './imageMigration';
import { IMAGE_DB_NAME, IMAGE_STORE_NAME, loadLocalImage, resolveImageRefs, storeLocalImage } from '../../services/stores/imageStore';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const GIF = 'data:image/gif;base64,R0lGODlh+/8=';

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

async function recordCount(): Promise<number> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const req = indexedDB.open(IMAGE_DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(IMAGE_STORE_NAME);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
  try {
    return await new Promise<number>((resolve) => {
      const req = db.transaction(IMAGE_STORE_NAME).objectStore(IMAGE_STORE_NAME).count();
      req.onsuccess = () => resolve(req.result);
    });
  } finally {
    db.close();
  }
}

const REF = /!\[([^\]]*)\]\(qv-image:\/\/([0-9a-f-]+)\)/g;

describe('inline image migration with reuse', () => {
  it('a text without inline images is unchanged', async () => {
    expect(await migrateInlineImagesReusing('正文 ![a](https://x/y.png)')).toBe('正文 ![a](https://x/y.png)');
    expect(await recordCount()).toBe(0);
  });

  it('moves pictures into the store, keeping order, alt texts and the other text', async () => {
    const md = '开头 ![一](' + PNG + ') 中间 ![二](' + GIF + ') 结尾';
    const out = await migrateInlineImagesReusing(md);
    const refs = Array.from(out.matchAll(REF));
    expect(refs.map((m) => m[1])).toEqual(['一', '二']);
    expect(out.replace(REF, 'IMG')).toBe('开头 IMG 中间 IMG 结尾');
    expect(await resolveImageRefs(out)).toBe(md);
  });

  it('migrating the same draft on every visit stores each picture once', async () => {
    const md = '![a](' + PNG + ')\n![b](' + GIF + ')';
    const first = await migrateInlineImagesReusing(md);
    const second = await migrateInlineImagesReusing(md);
    const third = await migrateInlineImagesReusing(md);
    expect(second).toBe(first);
    expect(third).toBe(first);
    expect(await recordCount()).toBe(2);
  });

  it('reuses a record the user stored before, and equal pictures share one record', async () => {
    const ref = await storeLocalImage(PNG);
    const out = await migrateInlineImagesReusing('![x](' + PNG + ') ![y](' + PNG + ')');
    expect(out).toBe('![x](' + ref + ') ![y](' + ref + ')');
    expect(await recordCount()).toBe(1);
  });

  it('an upper-case data URL is migrated like a lower-case one', async () => {
    const upper = 'DATA:IMAGE/PNG;BASE64,iVBORw0KGgo=';
    const out = await migrateInlineImagesReusing('![u](' + upper + ')');
    const id = REF.exec(out);
    REF.lastIndex = 0;
    expect(id).not.toBeNull();
    expect(await loadLocalImage(id![2])).toBe(upper);
  });

  it('references can be laid over a text edited meanwhile', async () => {
    const loaded = '![a](' + PNG + ')';
    const refs = await storeInlineImages(loaded);
    const edited = '新写的一行\n' + loaded + '\n又一行';
    const out = replaceInlineImages(edited, refs);
    expect(out).toBe('新写的一行\n![a](' + refs.get(PNG) + ')\n又一行');
  });

  it('a picture the map does not know stays inline', () => {
    expect(replaceInlineImages('![g](' + GIF + ')', new Map([[PNG, 'qv-image://x']]))).toBe('![g](' + GIF + ')');
  });

  it('a "$" in the text is kept as it is', async () => {
    const out = await migrateInlineImagesReusing('价格 $1 $& ![a](' + PNG + ')');
    expect(out.startsWith('价格 $1 $& ![a](qv-image://')).toBe(true);
  });
});
