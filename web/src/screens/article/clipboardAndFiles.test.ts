// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const { copyArticleHtml, RICH_CLIPBOARD_UNAVAILABLE } = await import('./clipboard');
const { htmlFileText } = await import('./htmlExport');

// jsdom's Blob has no text(); FileReader reads it.
const blobText = (blob: Blob) =>
  new Promise<string>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as string);
    reader.readAsText(blob);
  });

const HTML = '<section style="color:#333"><p><span leaf="">你好  世界</span></p></section>';

beforeEach(() => fake.reset());
afterEach(() => {
  vi.unstubAllGlobals();
  Reflect.deleteProperty(document, 'execCommand');
});

describe('copy inside the host', () => {
  it('writes the exact markup and its text through the host command', async () => {
    const seen: Record<string, unknown>[] = [];
    fake.handlers.set('clipboard:write_html', (args) => (seen.push(args), null));
    await copyArticleHtml(HTML);
    expect(seen).toEqual([{ html: HTML, text: '你好  世界\n' }]);
  });

  it('a refused host write is the failure', async () => {
    fake.handlers.set('clipboard:write_html', () => {
      throw '剪贴板不可用';
    });
    await expect(copyArticleHtml(HTML)).rejects.toBe('剪贴板不可用');
  });
});

describe('copy in a plain browser', () => {
  beforeEach(() => {
    fake.desktop = false;
  });

  it('writes one item with text/html and text/plain', async () => {
    const items: Record<string, Blob>[] = [];
    class FakeItem {
      constructor(public parts: Record<string, Blob>) {
        items.push(parts);
      }
    }
    vi.stubGlobal('ClipboardItem', FakeItem);
    const write = vi.fn(async () => undefined);
    vi.stubGlobal('navigator', { clipboard: { write } });
    await copyArticleHtml(HTML);
    expect(write).toHaveBeenCalledTimes(1);
    expect(Object.keys(items[0])).toEqual(['text/html', 'text/plain']);
    expect(await blobText(items[0]['text/html'])).toBe(HTML);
    expect(await blobText(items[0]['text/plain'])).toBe('你好  世界\n');
  });

  it('falls back to the copy command; removes the element and the selection', async () => {
    vi.stubGlobal('navigator', {});
    let copiedHtml = '';
    document.execCommand = vi.fn(() => {
      copiedHtml = document.body.lastElementChild!.innerHTML;
      return true;
    });
    await copyArticleHtml(HTML);
    expect(copiedHtml).toBe(HTML);
    expect(document.body.children).toHaveLength(0);
    expect(window.getSelection()!.rangeCount).toBe(0);
  });

  it('a refused write and a refused copy command fail with the rich path error', async () => {
    vi.stubGlobal('ClipboardItem', class {});
    vi.stubGlobal('navigator', { clipboard: { write: async () => Promise.reject(new Error('NotAllowedError')) } });
    document.execCommand = vi.fn(() => false);
    await expect(copyArticleHtml(HTML)).rejects.toThrow('NotAllowedError');
    vi.stubGlobal('navigator', {});
    await expect(copyArticleHtml(HTML)).rejects.toThrow(RICH_CLIPBOARD_UNAVAILABLE);
    expect(document.body.children).toHaveLength(0);
  });
});

describe('HTML file', () => {
  it('declares UTF-8 before the fragment, which stays byte for byte', () => {
    const text = htmlFileText(HTML);
    expect(text).toBe('<meta charset="utf-8">\n' + HTML);
    const doc = new DOMParser().parseFromString(text, 'text/html');
    expect(doc.querySelector('meta')!.getAttribute('charset')).toBe('utf-8');
    expect(doc.body.innerHTML).toBe(HTML);
  });
});
