// Splits streamed text into lines at LF, holding back an unfinished last line.

export class LineSplitter {
  private rest = '';

  /** The finished lines that `text` completes. */
  push(text: string): string[] {
    const parts = (this.rest + text).split('\n');
    this.rest = parts.pop() ?? '';
    return parts;
  }
}
