// Reads the engine's article markup into its top-level parts without building a document, so
// that a new preview can be compared with the one shown part by part and only what changed is
// parsed. Only markup of the plain kind the engine writes is read: a few element names, every
// element closed by its own end tag, and none that the HTML parser would close or reopen by
// itself. For such markup each part parses alone into the very nodes a parse of the whole page
// gives in its place; anything else gives null, and the caller parses the page whole.

/** A top-level node of a stretch of markup: a run of text or an element with what it holds. */
export interface MarkupPart {
  start: number;
  end: number;
  /** For an element, the end of its start tag and the start of its end tag (both `end` for a void element); -1 for text. */
  open: number;
  close: number;
  /** The element's name, by number (0 for text). */
  name: number;
  /** The parts inside an element, once read (undefined before); null for text and void elements. */
  children: MarkupPart[] | null | undefined;
}

// The elements the engine writes, by the number `tagName` gives them; every other name makes
// the markup one to parse whole.
const NAMES = ['', 'section', 'p', 'span', 'u', 'img'];
const OTHER = 0;
const SECTION = NAMES.indexOf('section');
const P = NAMES.indexOf('p');
const IMG = NAMES.indexOf('img');

const GT = 0x3e;
const SLASH = 0x2f;
const EQUALS = 0x3d;
const DQUOTE = 0x22;
const SQUOTE = 0x27;

const isAsciiAlpha = (c: number) => (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a);
/** The white space of the HTML tokenizer (a carriage return reaches it as a line feed). */
const isTagSpace = (c: number) => c === 0x09 || c === 0x0a || c === 0x0c || c === 0x0d || c === 0x20;

/** The number of the element name between `at` and `end`, read as ASCII letters in either case. */
function tagName(html: string, at: number, end: number): number {
  const length = end - at;
  if (length > 7) return OTHER;
  for (let k = 1; k < NAMES.length; k++) {
    const name = NAMES[k];
    if (name.length !== length) continue;
    let j = 0;
    while (j < length && (html.charCodeAt(at + j) | 0x20) === name.charCodeAt(j)) j++;
    if (j === length) return k;
  }
  return OTHER;
}

interface Tag {
  /** One of the element numbers, OTHER for any name not among them. */
  name: number;
  /** Just after the closing '>'. */
  end: number;
  selfClosing: boolean;
}

/**
 * The tag whose name starts at `at` (just after "<" or "</"), read as the HTML tokenizer reads
 * it, attributes and all; null when it does not end before `to`.
 */
function readTag(html: string, at: number, to: number): Tag | null {
  let i = at;
  while (i < to) {
    const c = html.charCodeAt(i);
    if (isTagSpace(c) || c === SLASH || c === GT) break;
    i++;
  }
  const name = tagName(html, at, i);
  let selfClosing = false;
  // Between attributes: the states before an attribute name, after one, and after a value.
  while (i < to) {
    const c = html.charCodeAt(i);
    if (c === GT) return { name, end: i + 1, selfClosing };
    if (isTagSpace(c)) {
      i++;
      continue;
    }
    if (c === SLASH) {
      // Only "/>" makes the tag self-closing; a lone slash is passed over.
      selfClosing = i + 1 < to && html.charCodeAt(i + 1) === GT;
      i++;
      continue;
    }
    selfClosing = false;
    // An attribute name; a leading '=' belongs to it.
    i++;
    while (i < to) {
      const d = html.charCodeAt(i);
      if (isTagSpace(d) || d === SLASH || d === GT || d === EQUALS) break;
      i++;
    }
    while (i < to && isTagSpace(html.charCodeAt(i))) i++;
    if (i >= to || html.charCodeAt(i) !== EQUALS) continue;
    i++;
    while (i < to && isTagSpace(html.charCodeAt(i))) i++;
    if (i >= to) return null;
    const q = html.charCodeAt(i);
    if (q === DQUOTE || q === SQUOTE) {
      const close = html.indexOf(q === DQUOTE ? '"' : "'", i + 1);
      if (close < 0 || close >= to) return null;
      i = close + 1;
    } else if (q !== GT) {
      // An unquoted value runs to white space or '>'.
      while (i < to) {
        const d = html.charCodeAt(i);
        if (isTagSpace(d) || d === GT) break;
        i++;
      }
    }
  }
  return null;
}

/**
 * The top-level parts of `html` between `from` and `to`, read as the content of an element
 * (a p where `inP`, else one that does not change how its content is parsed); null where the
 * stretch is not markup of the plain kind, or does not start and end outside every element.
 */
export function markupParts(html: string, from = 0, to = html.length, inP = false): MarkupPart[] | null {
  const parts: MarkupPart[] = [];
  // The names of the elements open at this point, within the stretch.
  const open: number[] = [];
  let openP = inP ? 1 : 0;
  let textStart = -1;
  let partStart = -1;
  let partOpen = -1;
  let partName = OTHER;
  let i = from;
  for (;;) {
    let lt = html.indexOf('<', i);
    if (lt < 0 || lt >= to) lt = to;
    if (lt > i && open.length === 0 && textStart < 0) textStart = i;
    if (lt === to) break;
    const next = lt + 1 < to ? html.charCodeAt(lt + 1) : -1;
    let tagAt: number;
    let endTag = false;
    if (isAsciiAlpha(next)) tagAt = lt + 1;
    else if (next === SLASH) {
      if (lt + 2 >= to || !isAsciiAlpha(html.charCodeAt(lt + 2))) return null;
      tagAt = lt + 2;
      endTag = true;
    } else if (next === 0x21 || next === 0x3f) {
      // "<!" and "<?": comments, doctypes and the like.
      return null;
    } else {
      // A '<' that starts no tag is text.
      if (open.length === 0 && textStart < 0) textStart = lt;
      i = lt + 1;
      continue;
    }
    if (textStart >= 0) {
      parts.push({ start: textStart, end: lt, open: -1, close: -1, name: OTHER, children: null });
      textStart = -1;
    }
    const tag = readTag(html, tagAt, to);
    if (tag === null) return null;
    const name = tag.name;
    if (!endTag) {
      const isVoid = name === IMG;
      // A section or p would close an open p.
      if (name === OTHER || ((name === SECTION || name === P) && openP > 0) || (tag.selfClosing && !isVoid)) return null;
      if (isVoid) {
        if (open.length === 0) parts.push({ start: lt, end: tag.end, open: tag.end, close: tag.end, name, children: null });
      } else {
        if (open.length === 0) {
          partStart = lt;
          partOpen = tag.end;
          partName = name;
        }
        open.push(name);
        if (name === P) openP++;
      }
    } else {
      if (open.length === 0 || open[open.length - 1] !== name) return null;
      open.pop();
      if (name === P) openP--;
      if (open.length === 0) parts.push({ start: partStart, end: tag.end, open: partOpen, close: lt, name: partName, children: undefined });
    }
    i = tag.end;
  }
  if (open.length > 0) return null;
  if (textStart >= 0) parts.push({ start: textStart, end: to, open: -1, close: -1, name: OTHER, children: null });
  return parts;
}

/** Whether a part is a p element. */
export const isP = (part: MarkupPart): boolean => part.name === P;

/**
 * The parts inside an element part of `html`, read once and kept; `inP` where the element
 * stands in a p. Null where the element is not plain markup (never for a part `markupParts`
 * gave).
 */
export function childParts(html: string, part: MarkupPart, inP: boolean): MarkupPart[] | null {
  if (part.children === undefined) part.children = markupParts(html, part.open, part.close, inP || isP(part)) ?? undefined;
  return part.children ?? null;
}
