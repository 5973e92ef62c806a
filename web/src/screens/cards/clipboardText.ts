// Plain text to the clipboard; rejects with the reason when the web view refuses.
export async function writeClipboardText(text: string): Promise<void> {
  const clipboard = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clipboard || typeof clipboard.writeText !== 'function') throw new Error('Clipboard API unavailable');
  await clipboard.writeText(text);
}
