// Brings the preview frame's document to a new page without loading the frame again: the page
// is parsed on its own, and only the parts of the body that differ are replaced, so unchanged
// blocks keep their layout and their pictures stay decoded. The result is the same document a
// load of the page would give; where the page's head or frame differs, nothing is touched and
// the caller loads the page instead.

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
