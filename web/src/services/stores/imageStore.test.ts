import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  IMAGE_DB_NAME,
  IMAGE_STORE_NAME,
  loadLocalImage,
  migrateInlineImages,
  resolveImageRefs,
  storeLocalImage,
} from './imageStore';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
const GIF = 'data:image/gif;base64,R0lGODlh+/8=';

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

async function putRaw(id: string, value: unknown) {
  const db = await new Promise<IDBDatabase>((resolve) => {
    const req = indexedDB.open(IMAGE_DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(IMAGE_STORE_NAME);
    req.onsuccess = () => resolve(req.result);
  });
  await new Promise((resolve) => {
    const tx = db.transaction(IMAGE_STORE_NAME, 'readwrite');
    tx.objectStore(IMAGE_STORE_NAME).put(value, id);
    tx.oncomplete = resolve;
  });
  db.close();
}

describe('local image store', () => {
  it('stores under a v4 UUID and loads the data URL back', async () => {
    const ref = await storeLocalImage(PNG);
    expect(ref).toMatch(/^qv-image:\/\/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    await expect(loadLocalImage(ref.slice('qv-image://'.length))).resolves.toBe(PNG);
  });

  it('gives null for a missing id and for a record that is not a text', async () => {
    await expect(loadLocalImage('nope')).resolves.toBeNull();
    await putRaw('blob-1', { not: 'a text' });
    await expect(loadLocalImage('blob-1')).resolves.toBeNull();
  });

  it('leaves Markdown without references unchanged without opening the database', async () => {
    const open = vi.spyOn(indexedDB, 'open');
    await expect(resolveImageRefs('# title\n\n![a](https://x/y.png)')).resolves.toBe('# title\n\n![a](https://x/y.png)');
    await expect(migrateInlineImages('plain')).resolves.toBe('plain');
    expect(open).not.toHaveBeenCalled();
  });

  it('loads a reference used three times once and replaces all three', async () => {
    const ref = await storeLocalImage(GIF);
    const open = vi.spyOn(indexedDB, 'open');
    const md = `![a](${ref}) x ![b](${ref})\n![](${ref})`;
    await expect(resolveImageRefs(md)).resolves.toBe(`![a](${GIF}) x ![b](${GIF})\n![](${GIF})`);
    expect(open).toHaveBeenCalledTimes(1);
  });

  it('inserts a data URL holding "$" as plain text', async () => {
    await putRaw('d-1', 'data:x$&$1');
    await expect(resolveImageRefs('![a](qv-image://d-1)')).resolves.toBe('![a](data:x$&$1)');
  });

  it('fails whole, naming the id, when one image is missing', async () => {
    const ref = await storeLocalImage(PNG);
    await expect(resolveImageRefs(`![a](${ref}) ![b](qv-image://missing-1)`)).rejects.toThrow('找不到本地图片：missing-1');
  });

  it('does not take a reference followed by a title', async () => {
    const md = '![a](qv-image://abc "title")';
    await expect(resolveImageRefs(md)).resolves.toBe(md);
  });

  it('migrates inline images in order, capitals included, leaving all other text unchanged', async () => {
    const upper = 'DATA:IMAGE/PNG;BASE64,iVBORw0KGgo=';
    const md = `intro\n![one](${PNG})\nmiddle ![two](${upper}) end\n![keep](data:image/svg+xml;base64,PHN2Zz4=)`;
    const out = await migrateInlineImages(md);
    const refs = [...out.matchAll(/!\[(\w*)\]\(qv-image:\/\/([0-9a-f-]+)\)/g)];
    expect(refs.map((m) => m[1])).toEqual(['one', 'two']);
    expect(out.replace(/qv-image:\/\/[0-9a-f-]+/g, 'REF')).toBe(
      'intro\n![one](REF)\nmiddle ![two](REF) end\n![keep](data:image/svg+xml;base64,PHN2Zz4=)',
    );
    await expect(loadLocalImage(refs[0][2])).resolves.toBe(PNG);
    await expect(loadLocalImage(refs[1][2])).resolves.toBe(upper);
  });

  it('gives two equal inline images two records', async () => {
    const out = await migrateInlineImages(`![a](${PNG})![a](${PNG})`);
    const ids = [...out.matchAll(/qv-image:\/\/([0-9a-f-]+)/g)].map((m) => m[1]);
    expect(ids).toHaveLength(2);
    expect(ids[0]).not.toBe(ids[1]);
    const resolved = await resolveImageRefs(out);
    expect(resolved).toBe(`![a](${PNG})![a](${PNG})`);
  });

  it('reports an open failure with the database error', async () => {
    vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    await expect(storeLocalImage(PNG)).rejects.toThrow('denied');
  });
});
