// Brings the preview frame's document to a new page without loading the frame again, so
// unchanged blocks keep their layout and their pictures stay decoded. The result is the same
// document a load of the page would give. Two ways, the first tried first:
// - `updateArticle`: for a page put together around an article, the new article is read part
//   by part against the one shown and only the parts that changed are parsed, in their place.
// - `updateDocument`: the whole new page is parsed, and only the parts of the body that differ
//   are replaced.
// Where neither can be used (another head, say), nothing is touched and the caller loads the
// page instead.

import { childParts, isP, markupParts, type MarkupPart } from './articleMarkup';

/** How deep below the body a single changed element is entered instead of replaced. */
const MAX_DEPTH = 4;

function sameAttributes(a: Element, b: Element): boolean {
  if (a.attributes.length !== b.attributes.length) return false;
  for (const attr of Array.from(a.attributes)) {
    if (b.getAttributeNS(attr.namespaceURI, attr.localName) !== attr.value) return false;
  }
  return true;
}

const ELEMENT = 1;

/** Both elements of one tag with the same attributes: what differs lies in their children. */
function sameShell(a: Node, b: Node): boolean {
  return a.nodeType === ELEMENT && b.nodeType === ELEMENT && (a as Element).tagName === (b as Element).tagName && sameAttributes(a as Element, b as Element);
}

const DOCTYPE = 10;

function sameDoctype(a: DocumentType, b: DocumentType): boolean {
  return a.name === b.name && a.publicId === b.publicId && a.systemId === b.systemId;
}

/**
 * The children of `a` and `b` match one by one: the given pairs stand at the same places (their
 * insides are compared elsewhere), the rest are equal.
 */
function sameChildren(a: Node, b: Node, pairs: [Node, Node][]): boolean {
  const as = Array.from(a.childNodes);
  const bs = Array.from(b.childNodes);
  if (as.length !== bs.length) return false;
  return as.every((n, i) => {
    const pair = pairs.find(([x, y]) => x === n || y === bs[i]);
    if (pair) return pair[0] === n && pair[1] === bs[i];
    if (n.nodeType === DOCTYPE && bs[i].nodeType === DOCTYPE) return sameDoctype(n as DocumentType, bs[i] as DocumentType);
    return n.isEqualNode(bs[i]);
  });
}

function syncChildren(doc: Document, into: Node, from: Node, depth: number): void {
  const olds = Array.from(into.childNodes);
  const news = Array.from(from.childNodes);
  let start = 0;
  while (start < olds.length && start < news.length && olds[start].isEqualNode(news[start])) start++;
  let oldEnd = olds.length;
  let newEnd = news.length;
  while (oldEnd > start && newEnd > start && olds[oldEnd - 1].isEqualNode(news[newEnd - 1])) {
    oldEnd--;
    newEnd--;
  }
  if (oldEnd - start === 1 && newEnd - start === 1 && depth > 0 && sameShell(olds[start], news[start])) {
    syncChildren(doc, olds[start], news[start], depth - 1);
    return;
  }
  const after = olds[oldEnd] ?? null;
  for (let k = start; k < oldEnd; k++) into.removeChild(olds[k]);
  for (let k = start; k < newEnd; k++) into.insertBefore(doc.adoptNode(news[k]), after);
}

/**
 * Makes `doc` the document of `page` in place; false (and `doc` untouched) where the page's
 * doctype, root, head or body element differ from the document's.
 */
export function updateDocument(doc: Document, page: string): boolean {
  // The frame's own parser, so the new nodes belong to the frame's window.
  const Parser = doc.defaultView?.DOMParser ?? DOMParser;
  const next = new Parser().parseFromString(page, 'text/html');
  if (
    !sameChildren(doc, next, [[doc.documentElement, next.documentElement]]) ||
    !sameAttributes(doc.documentElement, next.documentElement) ||
    !sameChildren(doc.documentElement, next.documentElement, [
      [doc.head, next.head],
      [doc.body, next.body],
    ]) ||
    !doc.head.isEqualNode(next.head) ||
    !sameAttributes(doc.body, next.body)
  ) {
    return false;
  }
  syncChildren(doc, doc.body, next.body, MAX_DEPTH);
  return true;
}

/** A page put together around an article: its text is `before + article + after`. */
export interface ArticlePage {
  before: string;
  article: string;
  after: string;
}

/** Where the article's nodes stand in a document of pages with one shell. */
interface ArticleSlot {
  /** Child indices from the document down to the element that holds the article. */
  path: number[];
  /** How many of that element's nodes come before the article's, and after them. */
  nodesBefore: number;
  nodesAfter: number;
}

/** A document that is the load of `page`, read for updates in place. */
export interface ShownArticle {
  doc: Document;
  page: ArticlePage;
  parts: MarkupPart[];
  slot: ArticleSlot;
}

const SLOT_MARKER = 'data-quorvel-article-slot';
/** The elements an article may stand in: none of them changes how the article's markup is parsed. */
const PLAIN_HOLDERS = new Set(['html', 'body', 'div', 'section']);
const TEXT = 3;

function parserOf(doc: Document): typeof DOMParser {
  return doc.defaultView?.DOMParser ?? DOMParser;
}

/**
 * Where the article stands in pages of this shell: found by parsing the shell around a marker
 * element. Null where the article's nodes could run into the shell's (text on either side) or
 * where an element around it would change how the article is parsed.
 */
function articleSlot(doc: Document, before: string, after: string): ArticleSlot | null {
  const Parser = parserOf(doc);
  const probe = new Parser().parseFromString(before + '<span ' + SLOT_MARKER + '></span>' + after, 'text/html');
  const found = probe.querySelectorAll('[' + SLOT_MARKER + ']');
  if (found.length !== 1) return null;
  const marker = found[0];
  const holder = marker.parentNode;
  if (holder === null || marker.previousSibling?.nodeType === TEXT || marker.nextSibling?.nodeType === TEXT) return null;
  const path: number[] = [];
  for (let node: Node = holder; node !== probe; ) {
    const parent: Node | null = node.parentNode;
    if (parent === null || node.nodeType !== ELEMENT || !PLAIN_HOLDERS.has((node as Element).localName)) return null;
    path.unshift(Array.prototype.indexOf.call(parent.childNodes, node));
    node = parent;
  }
  const nodesBefore = Array.prototype.indexOf.call(holder.childNodes, marker);
  return { path, nodesBefore, nodesAfter: holder.childNodes.length - nodesBefore - 1 };
}

/** The reading of a freshly loaded page for later updates in place; null where it has none. */
export function readArticle(doc: Document, page: ArticlePage): ShownArticle | null {
  const parts = markupParts(page.article);
  if (parts === null) return null;
  const slot = articleSlot(doc, page.before, page.after);
  return slot === null ? null : { doc, page, parts, slot };
}

/** A stretch of a parent's nodes to be replaced by the nodes of some markup. */
interface Replacement {
  parent: Node;
  old: Node[];
  /** Where the new nodes go when no old ones are replaced. */
  anchor: Node | null;
  markup: string;
}

/** The article shown and the new one, with the lengths of their common start and end. */
interface Texts {
  a: string;
  b: string;
  prefix: number;
  suffix: number;
}

function samePart(t: Texts, x: MarkupPart, y: MarkupPart): boolean {
  const length = x.end - x.start;
  if (length !== y.end - y.start) return false;
  if (x.start === y.start && x.end <= t.prefix) return true;
  if (t.a.length - x.start === t.b.length - y.start && x.start >= t.a.length - t.suffix) return true;
  return t.a.slice(x.start, x.end) === t.b.slice(y.start, y.end);
}

/** Both elements with the same start and end tags, so what differs lies inside them. */
function sameTags(t: Texts, x: MarkupPart, y: MarkupPart): boolean {
  return (
    x.children !== null &&
    y.children !== null &&
    t.a.slice(x.start, x.open) === t.b.slice(y.start, y.open) &&
    t.a.slice(x.close, x.end) === t.b.slice(y.close, y.end)
  );
}

/**
 * Plans the replacements that bring the nodes of `parent` from `offset` on (one per old part)
 * to the new parts; false where the nodes do not match the old parts. `inP`: the parts stand
 * in a p.
 */
function plan(t: Texts, parent: Node, offset: number, olds: MarkupPart[], news: MarkupPart[], inP: boolean, out: Replacement[]): boolean {
  const nodes = parent.childNodes;
  let lead = 0;
  while (lead < olds.length && lead < news.length && samePart(t, olds[lead], news[lead])) lead++;
  let trail = 0;
  while (trail < olds.length - lead && trail < news.length - lead && samePart(t, olds[olds.length - 1 - trail], news[news.length - 1 - trail])) trail++;
  const oldCount = olds.length - lead - trail;
  const newCount = news.length - lead - trail;
  if (oldCount === newCount) {
    // Part by part: the same part stays, an element whose tags stayed is entered.
    for (let k = lead; k < lead + oldCount; k++) {
      const x = olds[k];
      const y = news[k];
      const node = nodes[offset + k];
      if (samePart(t, x, y)) continue;
      if (sameTags(t, x, y)) {
        const inside = inP || isP(x);
        const inner = childParts(t.a, x, inP);
        const next = childParts(t.b, y, inP);
        if (inner === null || next === null || node.childNodes.length !== inner.length) return false;
        if (!plan(t, node, 0, inner, next, inside, out)) return false;
      } else {
        out.push({ parent, old: [node], anchor: null, markup: t.b.slice(y.start, y.end) });
      }
    }
    return true;
  }
  const old = Array.from({ length: oldCount }, (_, k) => nodes[offset + lead + k]);
  const markup = newCount === 0 ? '' : t.b.slice(news[lead].start, news[lead + newCount - 1].end);
  out.push({ parent, old, anchor: nodes[offset + lead] ?? null, markup });
  return true;
}

const CHUNK = 1024;

/** The length of the common start of `a` and `b`, compared in runs. */
function commonPrefix(a: string, b: string): number {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i + CHUNK <= n && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
  while (i < n && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

/** The length of the common end of `a` and `b`, at most `limit`, compared in runs. */
function commonSuffix(a: string, b: string, limit: number): number {
  let i = 0;
  while (i + CHUNK <= limit && a.slice(a.length - i - CHUNK, a.length - i) === b.slice(b.length - i - CHUNK, b.length - i)) i += CHUNK;
  while (i < limit && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  return i;
}

/** The index of the last part that starts at or before `at`; -1 for none. */
function partAt(parts: MarkupPart[], at: number): number {
  let low = 0;
  let high = parts.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (parts[mid].start <= at) {
      found = mid;
      low = mid + 1;
    } else high = mid - 1;
  }
  return found;
}

/** Moves parts (and the ends of the elements around them) by `delta`, their insides to be read again. */
function shift(parts: MarkupPart[], from: number, delta: number): void {
  for (let k = from; k < parts.length; k++) {
    const part = parts[k];
    part.start += delta;
    part.end += delta;
    if (part.open >= 0) {
      part.open += delta;
      part.close += delta;
    }
    if (part.children !== null) part.children = undefined;
  }
}

/**
 * Brings `doc`, a document of `shown`, to `next` by parsing only the article's parts that
 * changed: the reading of the new page, or null (with `doc` untouched) where the shell differs
 * or the new article is not of the plain kind. `shown` is used up.
 */
export function updateArticle(doc: Document, shown: ShownArticle, next: ArticlePage): ShownArticle | null {
  if (doc !== shown.doc || next.before !== shown.page.before || next.after !== shown.page.after) return null;
  const a = shown.page.article;
  const b = next.article;
  const prefix = commonPrefix(a, b);
  const suffix = commonSuffix(a, b, Math.min(a.length, b.length) - prefix);
  const t: Texts = { a, b, prefix, suffix };
  const delta = b.length - a.length;
  if (delta === 0 && prefix === a.length) return { doc, page: next, parts: shown.parts, slot: shown.slot };

  let holder: Node = doc;
  for (const index of shown.slot.path) {
    const child = holder.childNodes[index];
    if (child === undefined) return null;
    holder = child;
  }
  const { nodesBefore, nodesAfter } = shown.slot;
  if (holder.childNodes.length !== nodesBefore + shown.parts.length + nodesAfter) return null;

  // The elements of the shown article around the change whose tags and surroundings both
  // texts share, outermost first.
  const path: { parts: MarkupPart[]; index: number; node: Node; offset: number; inP: boolean }[] = [];
  let parts = shown.parts;
  let node: Node = holder;
  let offset = nodesBefore;
  let inP = false;
  for (;;) {
    const index = partAt(parts, prefix);
    const part = parts[index];
    if (part === undefined || part.children === null || part.open > prefix || part.close < a.length - suffix) break;
    const inner = childParts(a, part, inP);
    const child = node.childNodes[offset + index];
    if (inner === null || child === undefined || child.childNodes.length !== inner.length) return null;
    path.push({ parts, index, node, offset, inP });
    inP = inP || isP(part);
    parts = inner;
    node = child;
    offset = 0;
  }
  // Only what the innermost of them holds is read in the new text, where that is whole markup
  // there too (everything else is the same markup, in the same place), and only its nodes
  // change; else the next one out, up to the whole article.
  let depth = path.length;
  let news: MarkupPart[] | null;
  for (;;) {
    const inside = depth === 0 ? null : path[depth - 1].parts[path[depth - 1].index];
    news = inside === null ? markupParts(b) : markupParts(b, inside.open, inside.close + delta, inP);
    if (news !== null || depth === 0) break;
    depth--;
    ({ node, offset, inP } = path[depth]);
    parts = path[depth].parts;
  }
  if (news === null) return null;
  path.length = depth;
  const inside = depth === 0 ? null : path[depth - 1].parts[path[depth - 1].index];

  const out: Replacement[] = [];
  if (!plan(t, node, offset, parts, news, inP, out)) return null;
  const range = doc.createRange();
  for (const r of out) {
    const anchor = r.old[0] ?? r.anchor;
    if (r.markup !== '') {
      // Parsed in the place it goes: the nodes a parse of the whole page gives there.
      range.selectNodeContents(r.parent);
      r.parent.insertBefore(range.createContextualFragment(r.markup), anchor);
    }
    for (const old of r.old) r.parent.removeChild(old);
  }

  // The reading of the new article: the shown one's, with the new parts inside the element and
  // everything after them moved.
  if (inside === null) return { doc, page: next, parts: news, slot: shown.slot };
  inside.children = news;
  for (const { parts: level, index } of path) {
    const part = level[index];
    part.close += delta;
    part.end += delta;
    shift(level, index + 1, delta);
  }
  return { doc, page: next, parts: shown.parts, slot: shown.slot };
}
