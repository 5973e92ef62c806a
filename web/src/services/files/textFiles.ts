// Saving and opening text files: native dialogs inside the host, a download or a file input
// in a plain browser.
import { isDesktopHost, loadDialog, loadTextFile } from '../../bridge';
import type { FileFilter } from '../../bridge';

export type { FileFilter } from '../../bridge';

/** The current date in UTC as YYYY-MM-DD, as used in suggested file names. */
export function fileDate(now: Date = new Date()): string {
  return now.toISOString().slice(0, 10);
}

function downloadBlobType(filters: FileFilter[]): string {
  return filters[0]?.extensions[0] === 'json' ? 'application/json' : 'text/plain';
}

/** true when saved, false when the user cancelled the dialog. */
export async function saveTextFile(text: string, defaultName: string, filters: FileFilter[]): Promise<boolean> {
  if (isDesktopHost()) {
    const dialog = await loadDialog();
    const path = await dialog.save({ defaultPath: defaultName, filters });
    if (path === null || path === undefined) return false;
    const files = await loadTextFile();
    await files.writeTextFile(path, text);
    return true;
  }
  const blob = new Blob([text], { type: downloadBlobType(filters) });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = defaultName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    URL.revokeObjectURL(url);
  }
  return true;
}

function firstPath(picked: unknown): string | null {
  if (Array.isArray(picked)) return typeof picked[0] === 'string' ? picked[0] : null;
  return typeof picked === 'string' ? picked : null;
}

/** The picked file's text, or null when the user cancelled. */
export async function openTextFile(filters: FileFilter[]): Promise<string | null> {
  if (isDesktopHost()) {
    const dialog = await loadDialog();
    const path = firstPath(await dialog.open({ filters }));
    if (path === null) return null;
    const files = await loadTextFile();
    return files.readTextFile(path);
  }
  return pickBrowserFile(
    filters.flatMap((f) => f.extensions.map((ext) => '.' + ext)).join(','),
    (file) => file.text(),
  );
}

/**
 * Lets the user pick one file through a hidden file input and hands it to `read`. Gives null
 * on cancel or when no file was chosen; the input is removed in every case.
 */
export function pickBrowserFile<T>(accept: string, read: (file: File) => Promise<T>): Promise<T | null> {
  return new Promise<T | null>((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.style.display = 'none';
    let settled = false;
    const finish = (file: File | null) => {
      if (settled) return;
      settled = true;
      input.remove();
      if (!file) {
        resolve(null);
        return;
      }
      Promise.resolve().then(() => read(file)).then(resolve, reject);
    };
    input.addEventListener('change', () => finish(input.files?.[0] ?? null));
    input.addEventListener('cancel', () => finish(null));
    document.body.appendChild(input);
    input.click();
  });
}

const MARKDOWN_OPEN_FILTERS: FileFilter[] = [{ name: 'Markdown/Text', extensions: ['md', 'txt'] }];

export const openMarkdownFile = (): Promise<string | null> => openTextFile(MARKDOWN_OPEN_FILTERS);

export const exportMarkdownFile = (markdown: string): Promise<boolean> =>
  saveTextFile(markdown, 'article-' + fileDate() + '.md', [{ name: 'Markdown', extensions: ['md'] }]);

export const exportHtmlFile = (html: string): Promise<boolean> =>
  saveTextFile(html, 'article-' + fileDate() + '.html', [{ name: 'HTML', extensions: ['html'] }]);
