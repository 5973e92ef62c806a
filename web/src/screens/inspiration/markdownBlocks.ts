// Cuts a growing Markdown text into top-level pieces that render the same apart as together,
// so a streaming reply re-parses only its last piece on each frame.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;
// A line that may carry on the block before a blank line: indented, a list item or a quote.
const CONTINUES = /^(\s|[-*+]\s|\d{1,9}[.)]\s|>)/;

export function splitMarkdownBlocks(text: string): string[] {
  const lines = text.split('\n');
  const blocks: string[] = [];
  let start = 0;
  let fence: string | null = null;
  let blankBefore = false;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const marker = FENCE.exec(line)?.[1];
    if (fence !== null) {
      if (marker && marker[0] === fence[0] && marker.length >= fence.length) fence = null;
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
    if (marker) fence = marker;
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
  const groups: string[] = [];
  let current: string[] = [];
  let size = 0;
  for (const block of splitMarkdownBlocks(text)) {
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
