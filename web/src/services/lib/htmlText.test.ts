// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { parseHtmlInert, plainTextOfHtml } from './htmlText';

describe('inert HTML reading', () => {
  it('gives the text of styled article markup', () => {
    const html = '<section style="color:red"><h1><span leaf="">标题</span></h1><p><span leaf="">正文 &amp; more</span></p></section>';
    expect(plainTextOfHtml(html)).toBe('标题正文 & more');
  });

  it('runs no handler and no script of the markup', async () => {
    const hit = vi.fn();
    (window as unknown as Record<string, unknown>).__hit = hit;
    const html = '<img src="x:" onerror="__hit()"><svg onload="__hit()"></svg><script>__hit()</script>text';
    expect(plainTextOfHtml(html)).toBe('__hit()text');
    const fragment = parseHtmlInert(html);
    expect(fragment.querySelector('img')?.getAttribute('onerror')).toBe('__hit()');
    // The nodes belong to a document without a window: a detached element of the live
    // document would still load its image and fire the handler in a browser.
    expect(fragment.ownerDocument).not.toBe(document);
    expect(fragment.ownerDocument.defaultView).toBeNull();
    await new Promise((r) => setTimeout(r, 20));
    expect(hit).not.toHaveBeenCalled();
  });
});
