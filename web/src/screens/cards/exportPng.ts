// PNG export of one card frame: a file name that Linux accepts, every picture decoded before the
// capture, then a download through an anchor.
import { toBlob } from 'html-to-image';

const MAX_NAME_BYTES = 255;
const encoder = new TextEncoder();
const byteLength = (text: string): number => encoder.encode(text).length;

/**
 * The title as it may stand in a file name: the characters that Windows and the web view refuse
 * and every control character (a line feed would make the web view open the picture instead of
 * saving it) become "-".
 */
export function cleanExportTitle(title: string): string {
  // eslint-disable-next-line no-control-regex
  return title.replace(/[\\/:*?"<>|\u0000-\u001f\u007f-\u009f]/g, '-');
}

/** "03-<title>-1080x1440.png", the title shortened at a character boundary to fit 255 bytes. */
export function exportFileName(index: number, title: string, width: number, height: number): string {
  const head = String(index + 1).padStart(2, '0') + '-';
  const tail = '-' + width + 'x' + height + '.png';
  let room = MAX_NAME_BYTES - byteLength(head) - byteLength(tail);
  let kept = '';
  for (const ch of cleanExportTitle(title)) {
    const size = byteLength(ch);
    if (size > room) break;
    kept += ch;
    room -= size;
  }
  return head + kept + tail;
}

/**
 * Waits until every picture in the node is loaded and decoded, and the fonts are ready. A picture
 * still decoding when the capture starts can be left out of the first image.
 */
export async function waitForPictures(node: HTMLElement): Promise<void> {
  const images = Array.from(node.querySelectorAll('img'));
  await Promise.all(
    images.map(async (img) => {
      if (!img.complete) {
        await new Promise<void>((resolve) => {
          img.addEventListener('load', () => resolve(), { once: true });
          img.addEventListener('error', () => resolve(), { once: true });
        });
      }
      try {
        await img.decode();
      } catch {
        // A picture that cannot be decoded is drawn as the web view draws it.
      }
    }),
  );
  if (typeof document !== 'undefined' && document.fonts?.ready) await document.fonts.ready;
}

export async function renderCardPng(node: HTMLElement, width: number, height: number): Promise<Blob> {
  await waitForPictures(node);
  const blob = await toBlob(node, {
    cacheBust: true,
    pixelRatio: 1,
    // The cards use the machine's fonts only; reading every style sheet for web fonts to embed
    // cost seconds on the first export.
    skipFonts: true,
    width,
    height,
    style: { transform: 'none', transformOrigin: 'top left', opacity: '1' },
  });
  if (!blob) throw new Error('PNG encoding failed');
  return blob;
}

/** How long an object URL outlives its download's start. */
const OBJECT_URL_LIFETIME_MS = 60_000;

/**
 * Downloads through an anchor that is never attached to the page. The PNG goes as an object URL
 * rather than a data URL: no Base64 copy of several MB, and the host's download handler takes
 * the page's own object URLs.
 */
export function downloadBlob(blob: Blob, name: string): void {
  const url = URL.createObjectURL(blob);
  const anchor = document.createElement('a');
  anchor.download = name;
  anchor.href = url;
  anchor.click();
  setTimeout(() => URL.revokeObjectURL(url), OBJECT_URL_LIFETIME_MS);
}
