// Cuts a growing Markdown text into top-level pieces that render the same apart as together,
// so a streaming reply re-parses only its last piece on each frame.

const FENCE_OPEN = /^ {0,3}(`{3,}[^`]*|~{3,}.*)$/;
const FENCE_CLOSE = /^ {0,3}(`{3,}|~{3,})[ \t\r]*$/;
// A line that may carry on the block before a blank line: indented, a list item or a quote.
const CONTINUES = /^(\s|[-*+]\s|\d{1,9}[.)]\s|>)/;
// Raw HTML blocks that run on over blank lines, each with the text that ends it.
const RAW_BLOCKS: [RegExp, RegExp][] = [
  [/^ {0,3}<(pre|script|style|textarea)(\s|>|$)/i, /<\/(pre|script|style|textarea)>/i],
  [/^ {0,3}<!--/, /-->/],
  [/^ {0,3}<\?/, /\?>/],
  [/^ {0,3}<![A-Za-z]/, />/],
  [/^ {0,3}<!\[CDATA\[/, /\]\]>/],
];

/** The end marker a raw HTML block opened on `line` waits for, or null when it ends there or none opens. */
function rawBlockEnd(line: string): RegExp | null {
  for (const [open, close] of RAW_BLOCKS) {
    const start = open.exec(line);
    if (!start) continue;
    // The end may sit on the opening line itself, after the opening.
    return close.test(line.slice(start[0].length)) ? null : close;
  }
  return null;
}

export function splitMarkdownBlocks(text: string): string[] {
  const lines = text.split('\n');
  const blocks: string[] = [];
  let start = 0;
  let fence: string | null = null;
  let raw: RegExp | null = null;
  let blankBefore = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (fence !== null) {
      const marker = FENCE_CLOSE.exec(line)?.[1];
      if (marker && marker[0] === fence[0] && marker.length >= fence.length) fence = null;
      continue;
    }
    if (raw !== null) {
      if (raw.test(line)) raw = null;
      continue;
    }
    if (line.trim() === '') {
      blankBefore = true;
      continue;
    }
    if (blankBefore && i > start && !CONTINUES.test(line)) {
      blocks.push(lines.slice(start, i).join('\n'));
      start = i;
    }
    blankBefore = false;
    const open = FENCE_OPEN.exec(line)?.[1];
    if (open) fence = /^(`+|~+)/.exec(open)![1];
    else raw = rawBlockEnd(line);
  }
  blocks.push(lines.slice(start).join('\n'));
  return blocks;
}

// Link reference and footnote definitions reach across blocks: such a text is never cut.
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;

/**
 * The pieces a reply is rendered in: top-level blocks put together until each holds at least
 * `minChars` characters. Text added at the end changes only the last piece, so the pieces
 * before it keep their rendering while the reply streams and when it is complete.
 */
export function groupMarkdownBlocks(text: string, minChars = 2000): string[] {
  if (text.length <= minChars || DEFINITION.test(text)) return [text];
  return groupBlocks(splitMarkdownBlocks(text), minChars);
}

/**
 * The same pieces as `groupMarkdownBlocks(text, minChars)`, found from `previous`, the pieces of
 * an earlier text, when `text` carries it on: only the part from the last earlier piece on is
 * cut again, so a streaming reply costs each frame the size of its end, not of all of it.
 */
export function growMarkdownPieces(text: string, minChars: number, previous: readonly string[]): string[] {
  // The text is cut again from the start of the last earlier piece, which stays a cut only if
  // the line that opens that piece was whole (a line still growing may yet join the piece before
  // it); otherwise from the start of the piece before, whose first line is followed by more.
  let from = previous.length - 1;
  if (from >= 0 && !previous[from].includes('\n')) from--;
  if (from <= 0) return groupMarkdownBlocks(text, minChars);
  const head = previous.slice(0, from).join('\n') + '\n';
  const opening = previous[from].slice(0, previous[from].indexOf('\n') + 1);
  if (!text.startsWith(head + opening)) return groupMarkdownBlocks(text, minChars);
  const tail = text.slice(head.length);
  if (DEFINITION.test(tail)) return [text];
  return [...previous.slice(0, from), ...groupBlocks(splitMarkdownBlocks(tail), minChars)];
}

function groupBlocks(blocks: string[], minChars: number): string[] {
  const groups: string[] = [];
  let current: string[] = [];
  let size = 0;
  for (const block of blocks) {
    current.push(block);
    size += block.length + 1;
    if (size >= minChars) {
      groups.push(current.join('\n'));
      current = [];
      size = 0;
    }
  }
  if (current.length > 0) groups.push(current.join('\n'));
  return groups;
}
