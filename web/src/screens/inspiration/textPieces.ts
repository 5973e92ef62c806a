// A long message (a pasted chapter or file) as its text in pieces: laid out as one, a megabyte of
// text holds the page for seconds, and parsed as Markdown far longer. Each piece is laid out only
// when it comes near the view, so the page's cost stays that of what is on screen.

/**
 * A user message longer than this (in UTF-16 units) is drawn as Markdown in pieces over several
 * tasks, parsed off the page's thread, as replies are: drawn at once, 20,000 characters of dense
 * Markdown held the page 2.4 s, and 4,000 characters of ">" 1.7 s. The costliest texts of this
 * length took 60 ms to parse and draw at once.
 */
export const PIECED_MESSAGE_CHARS = 300;

/** A user message longer than this is shown as its text, not as Markdown. */
export const LONG_MESSAGE_CHARS = 100_000;

/** The class of a user message's bubble: a long one keeps a fixed width while its pieces lay out. */
export const userBubbleClass = (text: string): string =>
  text.length > LONG_MESSAGE_CHARS ? 'chat-user-bubble chat-user-bubble-long' : 'chat-user-bubble';

/** About how long a piece of a long message is. */
export const TEXT_PIECE_CHARS = 4_000;

const NEWLINE = 10;
const SPACE = 32;
const TAB = 9;

const isHighSurrogate = (code: number): boolean => code >= 0xd800 && code <= 0xdbff;

/**
 * `text` cut into pieces of at most `size` units that put together give `text` again. A piece
 * ends after the last line break in its second half, else after the last space or tab there,
 * else at `size` (never between the two halves of a surrogate pair).
 */
export function cutTextPieces(text: string, size = TEXT_PIECE_CHARS): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > size) {
    const limit = start + size;
    const floor = start + Math.ceil(size / 2);
    let end = -1;
    let blank = -1;
    // From the end back to the middle only: a text without line breaks costs each piece its half.
    for (let i = limit - 1; i >= floor; i--) {
      const code = text.charCodeAt(i);
      if (code === NEWLINE) {
        end = i + 1;
        break;
      }
      if (blank < 0 && (code === SPACE || code === TAB)) blank = i + 1;
    }
    if (end < 0) end = blank >= 0 ? blank : isHighSurrogate(text.charCodeAt(limit - 1)) ? limit - 1 : limit;
    pieces.push(text.slice(start, end));
    start = end;
  }
  pieces.push(text.slice(start));
  return pieces;
}

// The bubble's text is 13 px with a line height of 1.6 and, in the widest window, holds about this
// many characters a line: the height a piece is given until it has been laid out once.
const LINE_PX = 13 * 1.6;
const CHARS_PER_LINE = 60;

/** About how tall `piece` stands in the bubble, in pixels. */
export function estimatedHeight(piece: string): number {
  let lines = 0;
  let from = 0;
  for (;;) {
    const at = piece.indexOf('\n', from);
    const length = (at < 0 ? piece.length : at) - from;
    lines += Math.max(1, Math.ceil(length / CHARS_PER_LINE));
    if (at < 0 || at === piece.length - 1) break;
    from = at + 1;
  }
  return Math.round(lines * LINE_PX);
}

/**
 * The offset in the whole text of a point of a selection inside the pieces' `box`, whose
 * children are the pieces in order, each holding its text as one text node; `starts[i]` is the
 * offset where piece i begins and `total` the length of the text.
 */
export function textOffset(box: Node, node: Node, offset: number, starts: readonly number[], total: number): number {
  const startOf = (i: number) => (i < starts.length ? starts[i] : total);
  if (node === box) return startOf(offset);
  let piece: Node = node;
  while (piece.parentNode && piece.parentNode !== box) piece = piece.parentNode;
  const index = Array.prototype.indexOf.call(box.childNodes, piece) as number;
  if (index < 0) return 0;
  // Inside the piece's text node, or at a place in the piece element itself.
  if (node.nodeType === Node.TEXT_NODE) return startOf(index) + offset;
  return offset === 0 ? startOf(index) : startOf(index + 1);
}

// The text of each long message on the page, by the element that holds its pieces.
const sources = new WeakMap<Element, { text: string; starts: readonly number[] }>();
export const LONG_TEXT_CLASS = 'chat-long-text';

/**
 * The text a copy of `range` gives when it meets long messages: what the web view copies of
 * the stretches between them, and of each long message the part selected of its own text. (The
 * web view leaves out of a copy what it has not laid out, which is most of a long message.)
 */
function copiedText(selection: Selection, range: Range, boxes: Element[]): string {
  const parts: string[] = [];
  const between = (r: Range) => {
    if (r.collapsed) return;
    selection.removeAllRanges();
    selection.addRange(r);
    const text = selection.toString();
    if (text !== '') parts.push(text);
  };
  let rest = range.cloneRange();
  for (const box of boxes) {
    const { text, starts } = sources.get(box)!;
    const startsInside = box.contains(range.startContainer);
    const endsInside = box.contains(range.endContainer);
    if (!startsInside) {
      const before = rest.cloneRange();
      before.setEndBefore(box);
      between(before);
    }
    const from = startsInside ? textOffset(box, range.startContainer, range.startOffset, starts, text.length) : 0;
    const to = endsInside ? textOffset(box, range.endContainer, range.endOffset, starts, text.length) : text.length;
    parts.push(text.slice(from, to));
    if (endsInside) return parts.join('\n');
    rest = rest.cloneRange();
    rest.setStartAfter(box);
  }
  between(rest);
  return parts.join('\n');
}

function onCopy(event: ClipboardEvent): void {
  const selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed || !event.clipboardData) return;
  const range = selection.getRangeAt(0);
  const boxes = [...document.querySelectorAll('.' + LONG_TEXT_CLASS)].filter((box) => sources.has(box) && range.intersectsNode(box));
  if (boxes.length === 0) return;
  const kept = range.cloneRange();
  let text: string;
  try {
    text = copiedText(selection, range, boxes);
  } finally {
    selection.removeAllRanges();
    selection.addRange(kept);
  }
  event.clipboardData.setData('text/plain', text);
  event.preventDefault();
}

let listening = 0;

/** Makes a copy of a selection that meets `box` carry `text`, whose pieces begin at `starts`, until the returned function is called. */
export function holdLongText(box: Element, text: string, starts: readonly number[]): () => void {
  sources.set(box, { text, starts });
  if (listening++ === 0) document.addEventListener('copy', onCopy);
  return () => {
    sources.delete(box);
    if (--listening === 0) document.removeEventListener('copy', onCopy);
  };
}
