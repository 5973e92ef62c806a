// The first half of drawing a reply: Markdown text to the HTML syntax tree the renderer draws
// from. It holds no React, so it can run in a worker; the page turns the tree into elements.
import type { Nodes, Root } from 'hast';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { VFile } from 'vfile';

// The same steps, in the same order and with the same options, as the renderer takes itself for
// GitHub-flavoured Markdown: raw HTML is kept in the tree and shown as text when drawn.
const processor = unified().use(remarkParse).use(remarkGfm).use(remarkRehype, { allowDangerousHtml: true }).freeze();

// Where each node came from in the text: nothing the drawing uses, and most of what a tree
// holds, so left out of what is sent to the page.
function dropPositions(node: Nodes): void {
  delete node.position;
  if ('children' in node) for (const child of node.children) dropPositions(child);
}

/** The syntax tree of `text` without its source positions. */
export function parseMarkdownTree(text: string): Root {
  const file = new VFile(text);
  const tree = processor.runSync(processor.parse(file), file);
  dropPositions(tree);
  return tree;
}

/** What the page asks a parser for (`warm`: a parse to warm the parser up, answered without its tree), and what it answers. */
export interface TreeRequest {
  id: number;
  text: string;
  warm?: boolean;
}
export type TreeAnswer = { id: number; tree: Root } | { id: number; warmed: true } | { id: number; error: string };
/** What a worker posts: answers, and first of all word that its script has loaded. */
export type WorkerMessage = TreeAnswer | { ready: true };

/** The parser's side of the exchange: an answer for every request, an error as a message. */
export function answerTreeRequest({ id, text, warm }: TreeRequest): TreeAnswer {
  try {
    if (warm) {
      parseMarkdownTree(text);
      return { id, warmed: true };
    }
    return { id, tree: parseMarkdownTree(text) };
  } catch (error) {
    return { id, error: error instanceof Error ? error.message : String(error) };
  }
}
