// The open book's notes by chapter: each chapter a box with its header (collapse button,
// path, count, chapter box) and its notes. Only what reaches into sight is drawn (see
// noteWindow), and a tick draws again only its chapter and that note, so a book of thousands
// of notes opens and answers a press at once.
import { memo, useEffect, useRef, type RefObject } from 'react';
import type { WereadNote } from '../../services/weread/wereadTypes';
import { Space, useListWindow } from './listWindow';
import { chapterWindow, estimateNoteHeight, GEOMETRY, type ChapterBlock, type Heights } from './noteWindow';
import { chapterTick } from './selection';
import type { MaterialsTexts } from './texts';

const HEAD_ESTIMATE_PX = 42;
// The note's text width is the list's less the chapter's and the note's borders and padding,
// the tick box and its gap.
const NOTE_TEXT_INSET_PX = 65;

interface Handlers {
  tx: MaterialsTexts;
  onToggleNote: (id: string) => void;
  onToggleChapter: (notes: WereadNote[]) => void;
  onToggleCollapsed: (key: string) => void;
}

export interface ChapterListProps extends Handlers {
  blocks: ChapterBlock[];
  collapsed: ReadonlySet<string>;
  ticked: ReadonlySet<string>;
  /** The scrolling element the list stands in. */
  scroller: RefObject<HTMLElement>;
}

function TriStateBox({ state, label, onChange }: { state: 'all' | 'some' | 'none'; label: string; onChange: () => void }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = state === 'some';
  }, [state]);
  return (
    <label style={{ display: 'flex', alignItems: 'center', gap: 4, fontSize: 11, color: 'var(--text-secondary)', cursor: 'pointer', flexShrink: 0 }}>
      <input ref={ref} type="checkbox" checked={state === 'all'} onChange={onChange} aria-checked={state === 'some' ? 'mixed' : state === 'all'} />
      {label}
    </label>
  );
}

const noteKey = (id: string) => 'n:' + id;
const headKey = (key: string) => 'h:' + key;

const NoteBox = memo(function NoteBox({ note, ticked, tx, onToggle }: { note: WereadNote; ticked: boolean; tx: MaterialsTexts; onToggle: (id: string) => void }) {
  return (
    <label data-testid="weread-note" data-measure={noteKey(note.id)} className={ticked ? 'weread-note weread-note-ticked' : 'weread-note'}>
      <input type="checkbox" checked={ticked} onChange={() => onToggle(note.id)} />
      <span className="weread-note-lines">
        <span className="weread-note-type">{note.type === 'highlight' ? tx.highlight : tx.thought}</span>
        {note.text && <span className="weread-note-text">{note.text}</span>}
        {note.thought && <span className="weread-note-thought">{note.thought}</span>}
      </span>
    </label>
  );
});

interface ChapterProps extends Handlers {
  block: ChapterBlock;
  collapsed: boolean;
  ticked: ReadonlySet<string>;
  before: number;
  first: number;
  last: number;
  after: number;
}

function ChapterView({ block, collapsed, ticked, tx, onToggleNote, onToggleChapter, onToggleCollapsed, before, first, last, after }: ChapterProps) {
  const count = block.notes.filter((n) => ticked.has(n.id)).length;
  const parents = block.path.slice(0, -1);
  return (
    <div data-testid="weread-chapter" style={{ border: '1px solid var(--border)', borderRadius: 6, background: 'var(--bg-secondary)', flexShrink: 0 }}>
      <div data-measure={headKey(block.key)} style={{ minHeight: 42, display: 'flex', alignItems: 'center', gap: 8, padding: '0 10px' }}>
        <button
          type="button"
          aria-expanded={!collapsed}
          title={collapsed ? tx.expandChapter : tx.collapseChapter}
          onClick={() => onToggleCollapsed(block.key)}
          style={{ background: 'none', border: 'none', color: 'var(--text-secondary)', cursor: 'pointer', padding: 4, fontSize: 11 }}
        >
          <span style={{ display: 'inline-block', transform: collapsed ? 'rotate(-90deg)' : 'none', transition: 'transform 160ms ease' }}>▼</span>
        </button>
        <span className="weread-one-line" style={{ flex: 1, fontSize: 13 }} title={block.key}>
          {parents.map((part, i) => (
            <span key={i} style={{ color: 'var(--text-muted)', fontWeight: 400 }}>
              {part + ' / '}
            </span>
          ))}
          <span style={{ fontWeight: 700 }}>{block.path[block.path.length - 1]}</span>
        </span>
        <span style={{ fontSize: 10, color: 'var(--text-muted)', flexShrink: 0 }}>{count + ' / ' + block.notes.length}</span>
        <TriStateBox state={chapterTick(block.notes, ticked)} label={tx.selectChapter} onChange={() => onToggleChapter(block.notes)} />
      </div>
      {!collapsed && (
        <div style={{ display: 'flex', flexDirection: 'column', gap: GEOMETRY.noteGap, padding: `0 10px ${GEOMETRY.chapterPaddingBottom}px` }}>
          {before > 0 && <Space height={before} />}
          {block.notes.slice(first, last).map((note) => (
            <NoteBox key={note.id} note={note} ticked={ticked.has(note.id)} tx={tx} onToggle={onToggleNote} />
          ))}
          {after > 0 && <Space height={after} />}
        </div>
      )}
    </div>
  );
}

/** Whether no note of the chapter changed its tick between the two sets. */
const sameTicks = (notes: WereadNote[], a: ReadonlySet<string>, b: ReadonlySet<string>): boolean =>
  a === b || notes.every((n) => a.has(n.id) === b.has(n.id));

const Chapter = memo(
  ChapterView,
  (a, b) =>
    a.block === b.block &&
    a.collapsed === b.collapsed &&
    a.first === b.first &&
    a.last === b.last &&
    a.before === b.before &&
    a.after === b.after &&
    a.tx === b.tx &&
    a.onToggleNote === b.onToggleNote &&
    a.onToggleChapter === b.onToggleChapter &&
    a.onToggleCollapsed === b.onToggleCollapsed &&
    sameTicks(a.block.notes, a.ticked, b.ticked),
);

export function ChapterList({ blocks, collapsed, ticked, scroller, ...handlers }: ChapterListProps) {
  const { list, band, measured, assumed, width } = useListWindow(scroller);
  const textWidth = Math.max(120, width - NOTE_TEXT_INSET_PX);
  const heights: Heights = {
    head: (key) => measured.get(headKey(key)) ?? HEAD_ESTIMATE_PX,
    note: (note) => measured.get(noteKey(note.id)) ?? estimateNoteHeight(note, textWidth),
  };
  const { slices } = chapterWindow(blocks, collapsed, heights, band.top, band.bottom);
  for (const slice of slices) {
    if (slice.kind !== 'chapter') continue;
    assumed.set(headKey(slice.block.key), heights.head(slice.block.key));
    for (const note of slice.block.notes.slice(slice.first, slice.last)) assumed.set(noteKey(note.id), heights.note(note));
  }

  return (
    <div ref={list} style={{ display: 'flex', flexDirection: 'column', gap: GEOMETRY.chapterGap }}>
      {slices.map((slice, i) =>
        slice.kind === 'space' ? (
          <Space key={'space:' + i} height={slice.height} />
        ) : (
          <Chapter
            key={slice.block.key}
            block={slice.block}
            collapsed={collapsed.has(slice.block.key)}
            ticked={ticked}
            before={slice.before}
            first={slice.first}
            last={slice.last}
            after={slice.after}
            {...handlers}
          />
        ),
      )}
    </div>
  );
}
