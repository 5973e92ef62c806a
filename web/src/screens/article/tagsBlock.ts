// The article's tag block: two marker comment lines around one tag line, at the very end.

export const TAGS_START = '<!-- quorvel-tags:start -->';
export const TAGS_END = '<!-- quorvel-tags:end -->';

const isBlank = (text: string): boolean => /^[ \t\r]*$/.test(text);

/**
 * Where the final tag block begins, line breaks before it included, or -1 when the text does
 * not end with one. The text must end with an end-marker line (then only white space), the
 * last start marker must stand on a line of its own before it, and no other marker may lie
 * between the two: an earlier block, or a marker quoted in the text, never takes the text after
 * it along. (A scan rather than one regular expression, which would backtrack quadratically
 * over long runs of blank lines.)
 */
export function findTagsBlock(markdown: string): number {
  const body = markdown.trimEnd();
  if (!body.endsWith(TAGS_END)) return -1;
  const endAt = body.length - TAGS_END.length;
  if (!isBlank(body.slice(body.lastIndexOf('\n', endAt - 1) + 1, endAt))) return -1;
  const startAt = body.lastIndexOf(TAGS_START, endAt);
  if (startAt < 0) return -1;
  const afterStart = startAt + TAGS_START.length;
  const lineBreak = body.indexOf('\n', afterStart);
  if (lineBreak < 0 || lineBreak > endAt || !isBlank(body.slice(afterStart, lineBreak))) return -1;
  if (body.indexOf(TAGS_END, afterStart) !== endAt) return -1;
  const lineStart = body.lastIndexOf('\n', startAt - 1) + 1;
  if (startAt > 0 && !isBlank(body.slice(lineStart, startAt))) return -1;
  let cut = startAt > 0 ? lineStart : 0;
  while (cut > 0 && markdown[cut - 1] === '\n') cut--;
  return cut;
}

/** The text without its final tag block and the line breaks before it. */
export function removeTagsBlock(markdown: string): string {
  const at = findTagsBlock(markdown);
  return at < 0 ? markdown : markdown.slice(0, at);
}

/** The text without its tag block and trailing white space, then the new block (if any tags). */
export function applyTagsBlock(markdown: string, tags: string[]): string {
  const base = removeTagsBlock(markdown).trimEnd();
  if (tags.length === 0) return base;
  const line = tags.map((tag) => '\\#' + tag).join('\u3000');
  return base + '\n\n' + TAGS_START + '\n' + line + '\n' + TAGS_END + '\n';
}

/** Leading "#"s go; 2 to 20 characters; first occurrence kept; at most five. */
export function normaliseTags(entries: string[]): string[] {
  const result: string[] = [];
  for (const entry of entries) {
    const tag = entry.replace(/^#+\s*/, '').trim();
    const length = Array.from(tag).length;
    if (length < 2 || length > 20 || result.includes(tag)) continue;
    result.push(tag);
    if (result.length === 5) break;
  }
  return result;
}

/** The tag input split at commas, enumeration commas, semicolons and line breaks. */
export function splitTagInput(input: string): string[] {
  return input.split(/[、，,；;\n]+/);
}
