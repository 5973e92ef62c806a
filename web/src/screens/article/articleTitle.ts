// Replacing the article's level-1 title with a chosen suggestion.

const TITLE_LINE = /^\s*#\s+.+$/;
const FENCE = '```';

/**
 * Index of the first line that reads as a level-1 heading outside fenced code, or -1. Fences
 * open on a line beginning with three backticks and close on a line of exactly three, as the
 * engine reads them; a "# comment" inside shell code is not a title.
 */
function titleLineIndex(lines: string[]): number {
  let inFence = false;
  for (let i = 0; i < lines.length; i++) {
    const trimmed = lines[i].trim();
    if (inFence) {
      if (trimmed === FENCE) inFence = false;
      continue;
    }
    if (trimmed.startsWith(FENCE)) {
      inFence = true;
      continue;
    }
    if (TITLE_LINE.test(lines[i].replace(/\r$/, ''))) return i;
  }
  return -1;
}

export function replaceArticleTitle(markdown: string, title: string): string {
  const heading = '# ' + title.trim();
  const lines = markdown.split('\n');
  const at = titleLineIndex(lines);
  if (at < 0) return heading + '\n\n' + markdown.replace(/^\s+/, '');
  lines[at] = lines[at].endsWith('\r') ? heading + '\r' : heading;
  return lines.join('\n');
}
