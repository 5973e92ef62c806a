// Writing the article to the clipboard as HTML with its plain-text twin.
import { invoke, isDesktopHost } from '../../bridge';
import { articlePlainText } from './plainText';

export const RICH_CLIPBOARD_UNAVAILABLE = 'Rich clipboard API unavailable';

/**
 * Inside the host the clipboard is written natively: the web view's own clipboard writer
 * rewrites the markup (a style on the root, spaces as converted-space spans), and the WeChat
 * editor needs the leaf spans exactly as rendered.
 */
export function writeHostClipboard(html: string, text: string): Promise<void> {
  return invoke<void>('clipboard:write_html', { html, text });
}

async function writeRichClipboard(html: string): Promise<void> {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clipboard || typeof clipboard.write !== 'function' || typeof ClipboardItem === 'undefined') {
    throw new Error(RICH_CLIPBOARD_UNAVAILABLE);
  }
  // The plain twin keeps a line break after every block.
  const text = articlePlainText(html);
  await clipboard.write([
    new ClipboardItem({
      'text/html': new Blob([html], { type: 'text/html' }),
      'text/plain': new Blob([text], { type: 'text/plain' }),
    }),
  ]);
}

function copyThroughSelection(html: string, richError: unknown): void {
  const holder = document.createElement('div');
  holder.contentEditable = 'true';
  holder.setAttribute('style', 'position:fixed;left:-99999px;top:0;');
  holder.innerHTML = html;
  document.body.appendChild(holder);
  const selection = window.getSelection();
  try {
    selection?.removeAllRanges();
    const range = document.createRange();
    range.selectNodeContents(holder);
    selection?.addRange(range);
    if (!document.execCommand('copy')) throw richError;
  } finally {
    selection?.removeAllRanges();
    holder.remove();
  }
}

/** Resolves when copied; rejects with the failure to show. */
export async function copyArticleHtml(html: string): Promise<void> {
  if (isDesktopHost()) {
    await writeHostClipboard(html, articlePlainText(html));
    return;
  }
  try {
    await writeRichClipboard(html);
  } catch (error) {
    copyThroughSelection(html, error);
  }
}
