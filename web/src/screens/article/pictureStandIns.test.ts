import 'fake-indexeddb/auto';
import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPicturePreparer, pictureLines, preparePictures } from './pictureStandIns';
import { resolveImageRefs, storeLocalImage } from '../../services/stores/imageStore';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const GIF = 'data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==';
const SVG = 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=';
const SVG_TEXT = 'data:image/svg+xml,<svg xmlns="http://www.w3.org/2000/svg"/>';

const pictures: Record<string, string> = { png: PNG, gif: GIF, svg: SVG, raw: SVG_TEXT };
const load = async (id: string) => pictures[id] ?? null;
const fixed = () => 'n0';

describe('pictureLines', () => {
  it.each([
    ['plain picture lines, indented ones too', '![a](x)\n  ![b](y)\n\u3000![c](z)\ntext ![d](w)', [true, true, true, false]],
    ['front matter is not body', '---\n![a](x)\n---\n![b](y)', [false, false, false, true]],
    ['unclosed front matter is body', '---\n![a](x)', [false, true]],
    ['fenced code, closed and unclosed', '```md\n![a](x)\n```\n![b](y)\n```\n![c](z)', [false, false, false, true, false, false]],
    ['a tags block', '<!-- quorvel-tags:start -->\n![a](x)\n<!-- quorvel-tags:end -->\n![b](y)', [false, false, false, true]],
    ['quotes, lists and tables are not picture lines', '> ![a](x)\n- ![b](y)\n| ![c](z) |', [false, false, false]],
    ['a byte-order mark before the first line', '\uFEFF![a](x)', [true]],
    ['a zero-width no-break space is not white space to the engine', 'x\n\uFEFF![a](y)', [false, false]],
    ['carriage returns', '![a](x)\r\n```\r\n![b](y)\r\n```\r\n', [true, false, false, false, false]],
  ])('%s', (_label, text, expected) => {
    expect(pictureLines(text)).toEqual(expected);
  });
});

describe('preparePictures', () => {
  it('stand-ins keep the header of each picture on a picture line, one for each place', async () => {
    const text = '# 标题\n\n![一](qv-image://png)\n\n正文\n\n![动图](qv-image://gif)\n![矢量](qv-image://svg)\n\n![又一](qv-image://png)\n';
    const p = await preparePictures(text, load, fixed);
    expect(p.markdown).toBe(
      '# 标题\n\n![一](data:image/png;base64,qvpicn0n0z)\n\n正文\n\n![动图](data:image/gif;base64,qvpicn0n1z)\n' +
        '![矢量](data:image/svg+xml;base64,qvpicn0n2z)\n\n![又一](data:image/png;base64,qvpicn0n3z)\n',
    );
    expect(p.standIns).toBe(4);
    expect(p.direct()).toBe(await resolvedByStore(text));
  });

  it('pictures the engine reads as text are resolved in full', async () => {
    const text = [
      '段落里的 ![a](qv-image://png) 图',
      '- ![b](qv-image://gif)',
      '| ![c](qv-image://png) | x |',
      '> ![d](qv-image://png)',
      '```',
      '![e](qv-image://png)',
      '```',
      '![原样](qv-image://raw)',
    ].join('\n');
    const p = await preparePictures(text, load, fixed);
    expect(p.standIns).toBe(0);
    expect(p.markdown).toBe(p.direct());
    expect(p.markdown).toBe(await resolvedByStore(text));
    expect(p.restore('<p>x</p>')).toBe('<p>x</p>');
  });

  it('inline Base64 pictures on picture lines get stand-ins too; several on one line', async () => {
    const text = `![a](${GIF}) and ![b](qv-image://png)\n![c](${PNG} "title")`;
    const p = await preparePictures(text, load, fixed);
    expect(p.markdown).toBe('![a](data:image/gif;base64,qvpicn0n0z) and ![b](data:image/png;base64,qvpicn0n1z)\n' + `![c](${PNG} "title")`);
    expect(p.direct()).toBe(text.replace('qv-image://png', PNG));
  });

  it('a nonce that occurs in the text is never used', async () => {
    const nonces = vi.fn<() => string>().mockReturnValueOnce('n0').mockReturnValueOnce('n0').mockReturnValue('n1');
    const text = '用户写了 qvpicn0n0z 这样的字\n\n![a](qv-image://png)';
    const p = await preparePictures(text, load, nonces);
    expect(p.markdown).toBe('用户写了 qvpicn0n0z 这样的字\n\n![a](data:image/png;base64,qvpicn1n0z)');
    expect(nonces).toHaveBeenCalledTimes(3);
    expect(p.restore('<p>qvpicn0n0z</p><img src="data:image/png;base64,qvpicn1n0z">')).toBe(
      `<p>qvpicn0n0z</p><img src="${PNG}">`,
    );
  });

  it('restore puts every payload back once, wherever the stand-ins stand', async () => {
    const p = await preparePictures('![a](qv-image://png)\n![b](qv-image://gif)', load, fixed);
    const gifPayload = GIF.slice(GIF.indexOf(',') + 1);
    const pngPayload = PNG.slice(PNG.indexOf(',') + 1);
    expect(p.restore('<i>x,qvpicn0n1z</i>y,qvpicn0n0z!')).toBe(`<i>x,${gifPayload}</i>y,${pngPayload}!`);
    expect.soft(p.restore('qvpicn0n0z')).toBeNull();
    expect.soft(p.restore('qvpicn0n0z qvpicn0n0z')).toBeNull();
    expect.soft(p.restore('qvpicn0n0z qvpicn0n2z')).toBeNull();
    expect.soft(p.restore('qvpicn0n0z qvpicn0n1')).toBeNull();
    expect.soft(p.restore('qvpicn0n0z qvpicn0nz')).toBeNull();
    expect.soft(p.restore('qvpicn0n0z qvpicn0n1z qvpicn0n1z')).toBeNull();
  });

  it('restoreWith puts a URL in place of a whole src data URL, and the payload anywhere else', async () => {
    const p = await preparePictures('![a](qv-image://png)\n![b](qv-image://gif)\n![c](qv-image://svg)', load, fixed);
    const payload = (url: string) => url.slice(url.indexOf(',') + 1);
    const urlFor = (header: string, data: string) => (header === 'data:image/png;base64,' && PNG.endsWith(data) ? 'blob:png' : null);
    expect(
      p.restoreWith('<img src="data:image/png;base64,qvpicn0n0z"><img src="data:image/gif;base64,qvpicn0n1z"><img src="qvpicn0n2z">', urlFor),
    ).toBe(`<img src="blob:png"><img src="${GIF}"><img src="${payload(SVG)}">`);
    const always = () => 'blob:x';
    expect(
      p.restoreWith('<p>data:image/png;base64,qvpicn0n0z</p><img src="data:image/gif;base64,qvpicn0n1z" alt="x"><a href="data:image/svg+xml;base64,qvpicn0n2z">', always),
    ).toBe(`<p>${PNG}</p><img src="blob:x" alt="x"><a href="${SVG}">`);
    expect(p.restoreWith('<img src="data:image/gif;base64,qvpicn0n1z">', always)).toBeNull();
  });

  it('a missing stored picture fails the whole text', async () => {
    await expect(preparePictures('![a](qv-image://gone)', load, fixed)).rejects.toThrow('找不到本地图片：gone');
  });
});

describe('createPicturePreparer', () => {
  it('reads each stored picture once while the text keeps it, and forgets the ones it dropped', async () => {
    const reads = vi.fn(load);
    const prepare = createPicturePreparer(reads);
    await prepare('![a](qv-image://png)\n![b](qv-image://gif)');
    await prepare('![a](qv-image://png)\n![b](qv-image://gif)!');
    expect(reads.mock.calls.map((c) => c[0])).toEqual(['png', 'gif']);
    await prepare('![a](qv-image://png)');
    await prepare('![b](qv-image://gif)');
    expect(reads.mock.calls.map((c) => c[0])).toEqual(['png', 'gif', 'gif']);
  });

  it('a missing picture is asked for again next time', async () => {
    const store: Record<string, string> = {};
    const prepare = createPicturePreparer(async (id) => store[id] ?? null);
    await expect(prepare('![a](qv-image://late)')).rejects.toThrow('找不到本地图片：late');
    store.late = PNG;
    await expect(prepare('![a](qv-image://late)')).resolves.toMatchObject({ standIns: 1 });
  });
});

// The text as the image store resolves it for a render without stand-ins.
async function resolvedByStore(text: string): Promise<string> {
  globalThis.indexedDB = new IDBFactory();
  let stored = text;
  for (const [id, url] of Object.entries(pictures)) {
    const ref = await storeLocalImage(url);
    stored = stored.split('qv-image://' + id + ')').join(ref + ')');
  }
  return resolveImageRefs(stored);
}

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});
