// One message of the inspiration chat: the user's bubble on the right, the reply on the left
// as GitHub-flavoured Markdown with its think block apart.
import { Fragment, memo, useEffect, useMemo, useReducer, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { Nodes, Root } from 'hast';
import { toJsxRuntime } from 'hast-util-to-jsx-runtime';
import { urlAttributes } from 'html-url-attributes';
import { jsx, jsxs } from 'react/jsx-runtime';
import ReactMarkdown, { defaultUrlTransform, type Components } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { AiUsageMark } from '../../services/components/AiUsageMark';
import { useI18n, useLanguageStore } from '../../services/stores/languageStore';
import type { ChatMessage } from '../../services/llm/types';
import { ChatPicture } from './ChatPicture';
import { copyPlainText } from './copyText';
import { LongText } from './LongText';
import { LONG_MESSAGE_CHARS, PIECED_MESSAGE_CHARS, userBubbleClass } from './textPieces';
import { growMarkdownPieces } from './markdownBlocks';
import { markdownParsers, ParseOverBudget, type MarkdownParsers } from './markdownParsers';
import { messageText, splitThinkBlock } from './thinkBlock';
import { ThinkingBox } from './ThinkingBox';

const COPIED_MS = 1600;
const PLUGINS = [remarkGfm];
// The size of the pieces a reply is drawn in: the last one is parsed again on every frame while
// the reply streams, the others once.
export const PIECE_CHARS = 300;
// The longest piece this thread parses where there are no workers, or one failed on it: the
// costliest texts of this length (nested a thousand deep, as ">" or "1. " over and over) took
// 0.2 s here to parse and draw, against 1.7 s at 4,000 characters. A longer one is shown as text.
export const PAGE_PARSE_CHARS = 1_000;
// Links open outside the program's window instead of replacing the page; a picture from the
// network waits for a click (ChatPicture).
const COMPONENTS: Components = {
  a: ({ node: _node, ...props }) => <a {...props} target="_blank" rel="noreferrer noopener" />,
  img: ChatPicture,
};

/** The renderer's drawing of a Markdown text: a plain function of the text, so it can be made ahead of React's render. */
export const drawMarkdown = (text: string): ReactElement =>
  ReactMarkdown({ remarkPlugins: PLUGINS, components: COMPONENTS, children: text });

// A url-carrying attribute keeps only a safe address, and raw HTML is shown as its text: the
// renderer's own last steps before it turns a tree into elements, with its default options.
function finishTree(node: Nodes): void {
  if (node.type === 'element') {
    for (const [key, tags] of Object.entries(urlAttributes)) {
      if (!Object.hasOwn(node.properties, key) || (tags !== null && !tags.includes(node.tagName))) continue;
      const value = node.properties[key];
      node.properties[key] = defaultUrlTransform(String(value || ''));
    }
  }
  if (!('children' in node)) return;
  const children = node.children as Nodes[];
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    if (child.type === 'raw') children[i] = { type: 'text', value: child.value };
    else finishTree(child);
  }
}

/**
 * The renderer's drawing of a Markdown text parsed already into `tree` (by `parseMarkdownTree`);
 * the tree is used up. It takes the renderer's last steps on the tree with the renderer's
 * options, without making a processor for each tree as the renderer itself does.
 */
export function drawTree(tree: Root): ReactElement {
  finishTree(tree);
  return toJsxRuntime(tree, {
    Fragment,
    jsx,
    jsxs,
    components: COMPONENTS as Parameters<typeof toJsxRuntime>[1]['components'],
    ignoreInvalidStyle: true,
    passKeys: true,
    passNode: true,
  }) as ReactElement;
}

export const Markdown = memo(function Markdown({ text }: { text: string }) {
  return drawMarkdown(text);
});

const later = (run: () => void): (() => void) => {
  const id = setTimeout(run, 0);
  return () => clearTimeout(id);
};

// The first drawings of each kind of block cost the renderer many times what later ones do
// (the script engine has not compiled its paths yet), and their first layout waits on the
// fonts of headings, bold text and code. Drawing samples of every kind a few times, one small
// piece a task, then laying them out once out of sight, while the page is idle, takes that
// cost away from the first long reply. With workers, each worker parses the samples and the
// page draws their trees.
const WARM_UP_PIECES = [
  '# 标题\n\n## 小节\n\n### 小标题\n\n段落有**加粗**、*斜体*、~~删除~~、`代码`、[链接](https://example.com)和 https://example.com 。',
  '- 要点一\n- 要点二\n  - 下一层\n\n1. 第一\n2. 第二\n\n- [ ] 待办\n- [x] 已办',
  '| 列一 | 列二 | 列三 |\n|---|:---:|---:|\n| 甲 | **乙** | `丙` |\n| 丁 | 戊 | 己 |',
  '```js\nconst a = 1;\nconsole.log(a);\n```\n\n> 引用\n>\n> > 嵌套\n\n---',
];
const WARM_UP_ROUNDS = 6;
// A worker's parser reaches its full speed only after many more runs than the page's drawing:
// after 15 rounds it still parsed a long reply's first pieces at about half its later speed.
const WORKER_WARM_UP_ROUNDS = 60;
let warmedUp = false;
const warmedParsers = new WeakSet<MarkdownParsers>();

function layOutOutOfSight(elements: ReactElement[]): void {
  const box = document.createElement('div');
  box.className = 'chat-assistant-content';
  box.setAttribute('aria-hidden', 'true');
  box.style.cssText = 'position:fixed;left:-10000px;top:0;width:640px;height:800px;overflow:hidden;visibility:hidden;pointer-events:none;contain:strict';
  const page = document.createElement('div');
  page.className = 'chat-markdown';
  box.append(page);
  document.body.append(box);
  const root = createRoot(page);
  try {
    flushSync(() => root.render(elements.map((element, i) => <Fragment key={i}>{element}</Fragment>)));
    void page.offsetHeight;
  } finally {
    root.unmount();
    box.remove();
  }
}

export function warmUpMarkdown(): void {
  if (typeof document === 'undefined') return;
  if (warmedUp) {
    // Workers made again after an idle spell start cold: they alone warm up again.
    const fresh = markdownParsers();
    if (fresh && !warmedParsers.has(fresh)) {
      warmedParsers.add(fresh);
      fresh.warmUp(WARM_UP_PIECES, WORKER_WARM_UP_ROUNDS).catch(() => {});
    }
    return;
  }
  warmedUp = true;
  const rounds = WARM_UP_PIECES.length * WARM_UP_ROUNDS;
  let next = 0;
  const drawOne = () => {
    // The chain outlives the screen that started it; a torn-down page (tests) ends it.
    if (typeof document === 'undefined') return;
    if (next === rounds) {
      layOutOutOfSight(WARM_UP_PIECES.map(drawMarkdown));
      return;
    }
    drawMarkdown(WARM_UP_PIECES[next++ % WARM_UP_PIECES.length]);
    later(drawOne);
  };
  const parsers = markdownParsers();
  if (!parsers) {
    later(drawOne);
    return;
  }
  warmedParsers.add(parsers);
  // The workers warm up on their own; then this thread draws their trees of the samples.
  const warmUpWithWorkers = async () => {
    await parsers.warmUp(WARM_UP_PIECES, WORKER_WARM_UP_ROUNDS);
    for (let round = 0; round < WARM_UP_ROUNDS; round++) {
      const trees = await Promise.all(WARM_UP_PIECES.map((piece) => parsers.parse(piece)));
      if (typeof document === 'undefined') return;
      if (round < WARM_UP_ROUNDS - 1) trees.forEach(drawTree);
      else layOutOutOfSight(trees.map(drawTree));
    }
  };
  // Workers that fail while warming up leave the page to parse for itself.
  warmUpWithWorkers().catch(() => later(drawOne));
}

// A drawing made earlier is handed on as it is, so React leaves its part of the page alone.
const Drawing = memo(function Drawing({ element }: { element: ReactElement }) {
  return element;
});

// How long one task may spend drawing pieces: a reply that comes faster than it can be drawn
// is drawn over several tasks, with the page free in between.
const SLICE_MS = 40;

interface DrawnPiece {
  text: string;
  element: ReactElement;
  /** Drawn as its text, not as Markdown. */
  asText?: boolean;
}

/** What the page knows of the piece at one position of a reply. */
interface PieceState {
  /** Its drawing on the page, of its text now or of an earlier text it grew from. */
  drawn?: DrawnPiece;
  /** The text a worker is parsing for it. */
  asked?: string;
  /** A tree come back from a worker, not drawn yet. */
  parsed?: { text: string; tree: Root };
  /** A text the workers failed on: drawn on this thread, or as text when too long for it. */
  here?: string;
  /**
   * A text the workers took too long over: it, and what grows from it while the reply streams,
   * is shown as text. A reply's last text is asked for once more on its own budget.
   */
  plain?: string;
}

// `now` carries on from `before`, whose last character (the streaming caret) may have gone.
const grewFrom = (now: string, before: string): boolean => now.startsWith(before.slice(0, -1));

/**
 * A reply in pieces, each drawn once: while the reply streams only its last piece is drawn
 * again, and a finished reply keeps the drawings its streaming bubble made. With workers, the
 * pieces are parsed there, each asked for as soon as it changes (while `streaming`, the last
 * once no piece before it is out), one request at a time for each position while `streaming`
 * (a piece that grew meanwhile is asked for again once the answer is in), and this thread only
 * draws the trees that come back. Each render draws pieces for at most SLICE_MS (always at
 * least one) and leaves the rest to the next task, showing meanwhile the pieces drawn so far
 * (the growing one as it was last drawn). The line break between two pieces is the one the
 * renderer puts between two blocks, so the pieces make the same page as the whole. `complete`
 * tells when the page shows the whole of `text`.
 */
export function useMarkdownPieces(text: string, streaming = false): { page: ReactNode; complete: boolean } {
  // The pieces of the text before: a growing text is cut again only from its end.
  const previous = useRef<readonly string[]>([]);
  const pieces = useMemo(() => growMarkdownPieces(text, PIECE_CHARS, previous.current), [text]);
  previous.current = pieces;
  // State by piece position. Any drawing of a piece's text is right, so one made in a render
  // that React throws away does no harm.
  const states = useRef<PieceState[]>([]);
  const [, drawMore] = useReducer((n: number) => n + 1, 0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A short text (a short reply, an error, the start of a stream) is drawn here at once: it
  // costs little, and its bubble never waits empty for a worker.
  const parsers = text.length <= PIECE_CHARS ? null : markdownParsers();
  const all = states.current;
  all.length = Math.min(all.length, pieces.length);
  const began = performance.now();
  let made = 0;
  // Whether a piece ready to draw was left for the next task.
  let more = false;
  const ask = (state: PieceState, asked: string) => {
    state.asked = asked;
    parsers!.parse(asked).then(
      (tree) => {
        if (state.asked !== asked) return;
        state.asked = undefined;
        state.parsed = { text: asked, tree };
        if (mounted.current) drawMore();
      },
      (error) => {
        if (state.asked !== asked) {
          // The text asked for since grew from this one and would take longer still: it is
          // shown as text now, not after its own budget.
          if (error instanceof ParseOverBudget && state.asked !== undefined && grewFrom(state.asked, asked)) {
            state.plain = asked;
            if (mounted.current) drawMore();
          }
          return;
        }
        state.asked = undefined;
        if (error instanceof ParseOverBudget) state.plain = asked;
        else state.here = asked;
        if (mounted.current) drawMore();
      },
    );
  };
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i];
    const state = (all[i] ??= {});
    if (state.parsed && !grewFrom(piece, state.parsed.text)) state.parsed = undefined;
    if (state.plain !== undefined && !grewFrom(piece, state.plain)) state.plain = undefined;
    // A tree of the piece's own text takes the place of its drawing as text.
    const treeOfPiece = state.parsed?.text === piece;
    // The verdict on a text the piece grew from is not the verdict on its last: once the reply
    // has ended, that is asked for on its own budget, and the piece is shown as text meanwhile.
    if (parsers && !streaming && state.plain !== undefined && state.plain !== piece && state.asked !== piece && !treeOfPiece) ask(state, piece);
    if (state.drawn?.text === piece && !(state.drawn.asText && treeOfPiece)) continue;
    const mayDraw = made === 0 || performance.now() - began < SLICE_MS;
    const here = !parsers || state.here === piece;
    if ((state.plain !== undefined && !treeOfPiece) || (here && piece.length > PAGE_PARSE_CHARS)) {
      if (mayDraw) {
        state.drawn = { text: piece, element: <LongText text={piece} />, asText: true };
        made++;
      } else more = true;
      continue;
    }
    if (state.parsed) {
      if (mayDraw) {
        state.drawn = { text: state.parsed.text, element: drawTree(state.parsed.tree) };
        state.parsed = undefined;
        made++;
      } else more = true;
    } else if (here) {
      if (mayDraw) {
        state.drawn = { text: piece, element: drawMarkdown(piece) };
        made++;
      } else more = true;
    }
    if (state.drawn?.text === piece || here) continue;
    // One request at a time for a piece that grows while streaming; a piece whose text changed
    // otherwise (the whole reply's last piece among them) is asked for at once, and the answer
    // for its old text is dropped.
    if (state.asked !== undefined && (state.asked === piece || (streaming && grewFrom(piece, state.asked)))) continue;
    // The last piece of a streaming reply changes every few characters: while pieces before it
    // wait for a worker, its tree would be out of date by the time it came back, so it is asked
    // for once none of them is out (its last drawing shows meanwhile). Their answers draw again.
    if (streaming && i > 0 && i === pieces.length - 1 && all.some((other, k) => k < i && other.asked !== undefined)) continue;
    ask(state, piece);
  }

  // The page shows the pieces from the first on, as long as each has a drawing of its text or
  // of an earlier text it grew from (a growing piece shows its last drawing).
  let shown = 0;
  let complete = true;
  for (const [i, piece] of pieces.entries()) {
    const drawn = all[i].drawn;
    if (drawn?.text === piece) {
      shown = i + 1;
      continue;
    }
    complete = false;
    if (!drawn || !grewFrom(piece, drawn.text)) break;
    shown = i + 1;
  }

  useEffect(() => (more ? later(drawMore) : undefined));

  const page = all.slice(0, shown).map((state, i) => (
    <Fragment key={i}>
      {i > 0 && '\n'}
      <Drawing element={state.drawn!.element} />
    </Fragment>
  ));
  return { page, complete };
}

export interface ChatBubbleProps {
  message: ChatMessage;
  /** A reply still coming in. */
  streaming?: boolean;
  showActions?: boolean;
  onRedo?: () => void;
}

function CopyButton({ text }: { text: string }) {
  const t = useI18n();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  // A reply with no visible text (stopped inside its think block, say) has nothing to copy:
  // the button stays, disabled, and the clipboard keeps what it holds.
  const empty = text.trim() === '';
  const copy = async () => {
    if (empty || !(await copyPlainText(text))) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  const label = copied ? t.copilot.copied : t.copilot.copy;
  const title = empty ? t.copilot.nothingToCopy : label;
  return (
    <button type="button" className="chat-action-button chat-copy-button" title={title} aria-label={title} disabled={empty} onClick={() => void copy()}>
      <span aria-hidden="true">{copied ? '✓' : '□'}</span>
      <span>{label}</span>
    </button>
  );
}

// A longer message drawn as a reply is, the same page in the end.
function PiecedMarkdown({ text }: { text: string }) {
  return <>{useMarkdownPieces(text).page}</>;
}

function UserText({ text }: { text: string }) {
  if (text.length > LONG_MESSAGE_CHARS) return <LongText text={text} />;
  if (text.length > PIECED_MESSAGE_CHARS) return <PiecedMarkdown text={text} />;
  return <Markdown text={text} />;
}

export const ChatBubble = memo(function ChatBubble({ message, streaming = false, showActions = false, onRedo }: ChatBubbleProps) {
  const text = messageText(message.content);
  if (message.role === 'user') {
    return (
      <div className="chat-message chat-message-user">
        <div className={userBubbleClass(text)}>
          <UserText text={text} />
        </div>
      </div>
    );
  }
  return <AssistantBubble text={text} streaming={streaming} showActions={showActions} onRedo={onRedo} />;
});

function AssistantBubble({ text, streaming, showActions, onRedo }: { text: string; streaming: boolean; showActions: boolean; onRedo?: () => void }) {
  const t = useI18n();
  const lang = useLanguageStore((s) => s.lang);
  const { thinkContent, visibleContent, isThinking } = splitThinkBlock(text);
  // The actions come once the whole reply is on the page.
  const { page, complete } = useMarkdownPieces(visibleContent, streaming);
  return (
    <div className="chat-message chat-message-assistant">
      <div className="chat-assistant-content">
        {/* A think block left open by a reply that no longer streams is finished all the same. */}
        <ThinkingBox content={thinkContent} thinking={isThinking && streaming} />
        <div className="chat-markdown">
          {page}
        </div>
        {showActions && complete && (
          <div className="chat-response-actions">
            <CopyButton text={visibleContent} />
            <button
              type="button"
              className="chat-action-button ai-action-button"
              title={t.copilot.redo}
              aria-label={t.copilot.redo}
              onClick={onRedo}
            >
              <span aria-hidden="true">↻</span>
              <AiUsageMark lang={lang} />
              <span>{t.copilot.redo}</span>
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
