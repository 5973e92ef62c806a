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
