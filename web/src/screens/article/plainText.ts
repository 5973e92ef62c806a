// The plain-text twin of the copied article: its text with a line break after every block, so
// that a paste into a plain-text field keeps titles, paragraphs, list items and table rows
// apart. Read from the inert parse, so nothing in the markup loads or runs.
import { parseHtmlInert } from '../../services/lib/htmlText';

const BLOCK_TAGS = new Set([
  'ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'DD', 'DIV', 'DL', 'DT', 'FIGCAPTION', 'FIGURE', 'FOOTER',
  'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HR', 'LI', 'OL', 'P', 'PRE', 'SECTION', 'TABLE', 'TBODY',
  'TFOOT', 'THEAD', 'TR', 'UL',
]);
const BLOCK_DISPLAYS = new Set(['block', 'flex', 'grid', 'list-item', 'table', 'table-row']);
const CELL_DISPLAYS = new Set(['inline-block', 'table-cell']);
const SKIPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'TEMPLATE', 'NOSCRIPT']);

function display(el: Element): string {
  return (el as HTMLElement).style?.display ?? '';
}

// Text set at size zero (the dots of a code block's title bar) is not seen, so not copied.
function isInvisible(el: Element): boolean {
  const size = (el as HTMLElement).style?.fontSize ?? '';
  return size === '0' || size === '0px';
}

function isBlock(el: Element): boolean {
  const shown = display(el);
  if (shown !== '') return BLOCK_DISPLAYS.has(shown);
  return BLOCK_TAGS.has(el.tagName);
}

// Boxes laid side by side (table cells, inline blocks, the parts of a flex row) read as one
// line with a separator between them, not run together.
function separatorBefore(el: Element, parent: Element): string {
  if (el.tagName === 'TD' || el.tagName === 'TH' || CELL_DISPLAYS.has(display(el))) return '\t';
  const row = display(parent);
  if (row === 'flex' || row === 'inline-flex') return ' ';
  return '';
}

export function articlePlainText(html: string): string {
  let out = '';
  const endLine = () => {
    if (out !== '' && !out.endsWith('\n')) out += '\n';
  };
  const walk = (node: Node) => {
    let previousBox = false;
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        const text = (child.nodeValue ?? '').replace(/\u00a0/g, ' ');
        // Whitespace between block tags is layout, not text.
        if (!(isBlock(node as Element) && /^\s*$/.test(text) && text.includes('\n'))) out += text;
        previousBox = false;
        continue;
      }
      if (child.nodeType !== Node.ELEMENT_NODE) continue;
      const el = child as Element;
      if (SKIPPED_TAGS.has(el.tagName) || isInvisible(el)) continue;
      if (el.tagName === 'BR') {
        out += '\n';
        previousBox = false;
        continue;
      }
      if (isBlock(el)) {
        endLine();
        walk(el);
        endLine();
        previousBox = false;
        continue;
      }
      const separator = separatorBefore(el, node as Element);
      if (previousBox && separator !== '' && !/\s$/.test(out)) out += separator;
      walk(el);
      previousBox = separator !== '';
    }
  };
  walk(parseHtmlInert(html));
  endLine();
  return out;
}
