// The Markdown toolbar's edits as pure functions of the text and the selection [start, end).

export interface TextEdit {
  text: string;
  selectionStart: number;
  selectionEnd: number;
}

export type LineFormat = 'body' | 'h1' | 'h2' | 'h3' | 'quote' | 'unordered' | 'ordered';

export const EMPTY_BLOCK_TEXT = '正文内容';

const BLOCK_MARKER = /^\s{0,3}(?:#{1,6}\s+|>\s+|[-+*]\s+|\d+[.)、]\s+)/;

const LINE_PREFIX: Record<Exclude<LineFormat, 'ordered'>, string> = {
  body: '',
  h1: '# ',
  h2: '## ',
  h3: '### ',
  quote: '> ',
  unordered: '- ',
};

/** Wraps the selection (or the placeholder, when nothing is selected) and selects the inner text. */
export function wrapSelection(text: string, start: number, end: number, prefix: string, suffix: string, placeholder: string): TextEdit {
  const inner = start === end ? placeholder : text.slice(start, end);
  const next = text.slice(0, start) + prefix + inner + suffix + text.slice(end);
  const innerStart = start + prefix.length;
  return { text: next, selectionStart: innerStart, selectionEnd: innerStart + inner.length };
}

/** Gives every line touched by the selection the kind's marker; selects the whole new block. */
export function applyLineFormat(text: string, start: number, end: number, kind: LineFormat): TextEdit {
  const blockStart = start > 0 ? text.lastIndexOf('\n', start - 1) + 1 : 0;
  const breakAt = text.indexOf('\n', end);
  const blockEnd = breakAt < 0 ? text.length : breakAt;
  const block = text.slice(blockStart, blockEnd) || EMPTY_BLOCK_TEXT;
  const lines = block.split('\n').map((line, i) => {
    if (line.trim() === '') return line;
    const rest = line.replace(BLOCK_MARKER, '');
    return kind === 'ordered' ? i + 1 + '. ' + rest : LINE_PREFIX[kind] + rest;
  });
  const formatted = lines.join('\n');
  return {
    text: text.slice(0, blockStart) + formatted + text.slice(blockEnd),
    selectionStart: blockStart,
    selectionEnd: blockStart + formatted.length,
  };
}

/** A "---" line at the caret, breaking the current line when the caret is inside it. */
export function insertRule(text: string, start: number, end: number): TextEdit {
  const before = start > 0 && text[start - 1] !== '\n' ? '\n' : '';
  const insert = before + '---\n';
  const caret = start + insert.length;
  return { text: text.slice(0, start) + insert + text.slice(end), selectionStart: caret, selectionEnd: caret };
}

/** An image line for a stored picture, set off from the text around it. */
export function insertImageLine(text: string, start: number, end: number, name: string, reference: string): TextEdit {
  const before = start > 0 && text[start - 1] !== '\n' ? '\n\n' : '';
  const after = end < text.length && text[end] !== '\n' ? '\n\n' : '\n';
  const insert = before + '![' + name + '](' + reference + ')' + after;
  const caret = start + insert.length;
  return { text: text.slice(0, start) + insert + text.slice(end), selectionStart: caret, selectionEnd: caret };
}

/** Keeps a selection inside the text (a text may have changed while an action ran). */
export function clampSelection(text: string, start: number, end: number): [number, number] {
  const s = Math.max(0, Math.min(start, text.length));
  return [s, Math.max(s, Math.min(end, text.length))];
}
