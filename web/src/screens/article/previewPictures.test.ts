import { describe, expect, it } from 'vitest';
import { createPreviewPictures, type ObjectUrls } from './previewPictures';

function fakeUrls() {
  const live = new Map<string, Blob>();
  let n = 0;
  const urls: ObjectUrls = {
    create: (blob) => {
      const url = 'blob:' + ++n;
      live.set(url, blob);
      return url;
    },
    revoke: (url) => {
      expect(live.has(url)).toBe(true);
      live.delete(url);
    },
  };
  return { urls, live };
}

const PNG_HEADER = 'data:image/png;base64,';
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

describe('preview pictures', () => {
  it('one URL per picture, holding its bytes and media type', async () => {
    const { urls, live } = fakeUrls();
    const pictures = createPreviewPictures(urls);
    const url = pictures.urlFor(PNG_HEADER, PNG);
    expect(url).toBe('blob:1');
    expect(pictures.urlFor(PNG_HEADER, PNG)).toBe(url);
    const blob = live.get('blob:1')!;
    expect(blob.type).toBe('image/png');
    expect(btoa(String.fromCharCode(...new Uint8Array(await blob.arrayBuffer())))).toBe(PNG);
    // The same bytes under another media type are another picture.
    expect(pictures.urlFor('data:image/gif;base64,', PNG)).toBe('blob:2');
  });

  it.each([
    ['not a picture', 'data:text/html;base64,', 'PGI+'],
    ['not Base64', 'data:image/svg+xml,', 'PHN2Zy8+'],
    ['a parameter the object URL would lose', 'data:image/svg+xml;charset=utf-8;base64,', 'PHN2Zy8+'],
    ['a media type in capitals', 'data:IMAGE/PNG;base64,', PNG],
    ['Base64 that does not decode', PNG_HEADER, 'AAAAA'],
  ])('the data URL stays: %s', (_label, header, payload) => {
    const { urls, live } = fakeUrls();
    expect(createPreviewPictures(urls).urlFor(header, payload)).toBeNull();
    expect(live.size).toBe(0);
  });

  it('a sweep revokes the pictures not named since the one before; dispose revokes the rest', () => {
    const { urls, live } = fakeUrls();
    const pictures = createPreviewPictures(urls);
    const a = pictures.urlFor(PNG_HEADER, 'AAAA');
    const b = pictures.urlFor(PNG_HEADER, 'BBBB');
    pictures.sweep();
    expect([...live.keys()]).toEqual([a, b]);
    expect(pictures.urlFor(PNG_HEADER, 'BBBB')).toBe(b);
    const c = pictures.urlFor(PNG_HEADER, 'CCCC');
    pictures.sweep();
    expect([...live.keys()]).toEqual([b, c]);
    // A picture that comes back after it was swept gets a new URL.
    pictures.sweep();
    expect(live.size).toBe(0);
    const again = pictures.urlFor(PNG_HEADER, 'AAAA');
    expect(again).not.toBe(a);
    pictures.dispose();
    expect(live.size).toBe(0);
  });
});
