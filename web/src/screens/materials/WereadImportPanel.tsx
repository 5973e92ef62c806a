// Imports WeRead highlights and thoughts: the books that hold notes, one book's notes by
// chapter with ticks, and the ticked notes sent on as Markdown.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { errorMessage } from '../../services/errorText';
import { fetchWereadBookNotes, fetchWereadNotebooks } from '../../services/wereadClient';
import { wereadKeyStatus } from '../../services/wereadKeys';
import { wereadNotesToMarkdown } from '../../services/wereadMarkdown';
import { noteTotal, type WereadBook, type WereadNote } from '../../services/wereadTypes';
import { loadWereadPanelState, saveWereadPanelState, type WereadPanelState } from './panelState';
import { canSend, chapterGroups, chapterTick, idsOfBook, shownBooks, tickedNotes, toggleChapter, toggleNote } from './selection';
import { materialsTexts, type MaterialsTexts } from './texts';

export type OutputKind = 'article' | 'card';

export interface WereadImportPanelProps {
  lang: string;
  onOutput: (markdown: string, kind: OutputKind) => void | Promise<void>;
}

const BUTTON: CSSProperties = {
  padding: '5px 10px',
  fontSize: 12,
  borderRadius: 6,
  border: '1px solid var(--border)',
  background: 'var(--bg-secondary)',
  color: 'var(--text-primary)',
  cursor: 'pointer',
  whiteSpace: 'nowrap',
  flexShrink: 0,
};
const disabledLook = (style: CSSProperties, disabled: boolean): CSSProperties =>
  disabled ? { ...style, opacity: 0.5, cursor: 'not-allowed' } : style;

const ONE_LINE: CSSProperties = { overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', minWidth: 0 };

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

function BookButton({ book, tx, disabled, onOpen }: { book: WereadBook; tx: MaterialsTexts; disabled: boolean; onOpen: () => void }) {
  const [coverFailed, setCoverFailed] = useState(false);
  return (
    <button
      type="button"
      onClick={onOpen}
      disabled={disabled}
      data-testid="weread-book"
      style={{
        display: 'flex',
        gap: 10,
        alignItems: 'center',
        textAlign: 'left',
        padding: 10,
        borderRadius: 6,
        border: '1px solid var(--border)',
        background: 'var(--bg-secondary)',
        color: 'var(--text-primary)',
        cursor: disabled ? 'default' : 'pointer',
        minWidth: 0,
      }}
    >
      {book.cover && !coverFailed && (
        <img
          src={book.cover}
          alt=""
          referrerPolicy="no-referrer"
          loading="lazy"
          onError={() => setCoverFailed(true)}
          style={{ width: 42, height: 58, objectFit: 'cover', borderRadius: 3, flexShrink: 0 }}
        />
      )}
      <span style={{ display: 'flex', flexDirection: 'column', gap: 3, minWidth: 0 }}>
        <span style={{ ...ONE_LINE, fontSize: 13, fontWeight: 700 }} title={book.title}>
          {book.title}
        </span>
        <span style={{ ...ONE_LINE, fontSize: 11, color: 'var(--text-secondary)' }}>{book.author || tx.unknownAuthor}</span>
        <span style={{ ...ONE_LINE, fontSize: 10, color: 'var(--text-muted)' }}>
          {tx.counts(book.noteCount, book.reviewCount, noteTotal(book))}
        </span>
      </span>
    </button>
  );
}

function NoteBox({ note, ticked, tx, onToggle }: { note: WereadNote; ticked: boolean; tx: MaterialsTexts; onToggle: () => void }) {
  return (
    <label
      data-testid="weread-note"
      style={{
        display: 'flex',
        gap: 8,
        alignItems: 'flex-start',
        padding: '8px 10px',
        borderRadius: 6,
        border: `1px solid ${ticked ? 'var(--accent)' : 'var(--border)'}`,
        background: 'var(--bg-primary)',
        cursor: 'pointer',
      }}
    >
      <input type="checkbox" checked={ticked} onChange={onToggle} style={{ marginTop: 2, flexShrink: 0 }} />
      <span style={{ display: 'flex', flexDirection: 'column', gap: 4, minWidth: 0 }}>
        <span style={{ fontSize: 10, color: 'var(--text-muted)' }}>{note.type === 'highlight' ? tx.highlight : tx.thought}</span>
        {note.text && <span style={{ fontSize: 12, lineHeight: 1.65, whiteSpace: 'pre-wrap', wordBreak: 'break-word' }}>{note.text}</span>}
        {note.thought && (
          <span
            style={{
              fontSize: 12,
              lineHeight: 1.65,
              whiteSpace: 'pre-wrap',
              wordBreak: 'break-word',
              color: 'var(--text-secondary)',
              borderLeft: '2px solid var(--accent)',
              paddingLeft: 8,
            }}
          >
            {note.thought}
          </span>
        )}
      </span>
    </label>
  );
}

export function WereadImportPanel({ lang, onOutput }: WereadImportPanelProps) {
  const tx = materialsTexts(lang);
  const [restored] = useState<WereadPanelState>(loadWereadPanelState);
  // The state as it is meant to be stored; it stays right in memory when storage refuses a write.
  const remembered = useRef<WereadPanelState>(restored);
  const [connected, setConnected] = useState<boolean | null>(null);
  const [books, setBooks] = useState<WereadBook[]>([]);
  const [query, setQuery] = useState(restored.query);
  const [openBook, setOpenBook] = useState<WereadBook | null>(null);
  const [notes, setNotes] = useState<WereadNote[]>([]);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const remember = (partial: Partial<WereadPanelState>) => {
    remembered.current = saveWereadPanelState(partial, remembered.current).state;
  };

  const open = async (book: WereadBook, ids?: readonly string[]) => {
    setBusy(true);
    setError('');
    try {
      const bookNotes = await fetchWereadBookNotes(book);
      const tick = idsOfBook(bookNotes, ids ?? []);
      setOpenBook(book);
      setNotes(bookNotes);
      setTicked(tick);
      setCollapsed(new Set());
      remember({ selectedBookId: book.bookId, selectedNoteIds: [...tick] });
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  const loadBooks = async (restore: boolean) => {
    setBusy(true);
    setError('');
    try {
      const list = await fetchWereadNotebooks();
      setBooks(list);
      setOpenBook(null);
      setNotes([]);
      const wanted = restore && restored.selectedBookId ? list.find((b) => b.bookId === restored.selectedBookId) : undefined;
      if (wanted) await open(wanted, restored.selectedNoteIds);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  useEffect(() => {
    let live = true;
    wereadKeyStatus().then(
      (status) => {
        if (!live) return;
        setConnected(status === true);
        if (status === true) void loadBooks(true);
      },
      (e) => {
        if (!live) return;
        setConnected(false);
        setError(errorMessage(e));
      },
    );
    return () => {
      live = false;
    };
    // The panel asks once, when it is built.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const setTicks = (next: Set<string>) => {
    setTicked(next);
    remember({ selectedNoteIds: [...next] });
  };

  const back = () => {
    setOpenBook(null);
    setNotes([]);
    setTicked(new Set());
    setCollapsed(new Set());
    setError('');
  };

  const send = async (kind: OutputKind) => {
    if (!openBook || !canSend(busy, openBook, ticked)) return;
    setError('');
    try {
      await onOutput(wereadNotesToMarkdown(openBook, tickedNotes(notes, ticked)), kind);
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  const groups = chapterGroups(notes);
  const sendable = canSend(busy, openBook, ticked);
  const visible = shownBooks(books, query);

  let view = null;
  if (connected === false) {
    view = (
      <div
        data-testid="weread-not-connected"
        style={{
          maxWidth: 480,
          margin: '40px auto 0',
          padding: 20,
          border: '1px solid var(--border)',
          borderRadius: 8,
          background: 'var(--bg-secondary)',
          textAlign: 'center',
          display: 'flex',
          flexDirection: 'column',
          gap: 8,
        }}
      >
        <div style={{ fontSize: 14, fontWeight: 600 }}>{tx.notConnected}</div>
        <div style={{ fontSize: 12, color: 'var(--text-secondary)' }}>{tx.notConnectedHint}</div>
      </div>
    );
  } else if (connected && !openBook) {
    view = (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="weread-books">
        <div style={{ display: 'flex', gap: 8 }}>
          <input
            type="search"
            value={query}
            placeholder={tx.search}
            onChange={(e) => {
              setQuery(e.target.value);
              remember({ query: e.target.value });
            }}
            data-testid="weread-search"
            style={{
              flex: 1,
              minWidth: 0,
              background: 'var(--bg-input)',
              color: 'var(--text-primary)',
              border: '1px solid var(--border)',
              borderRadius: 6,
              padding: '6px 8px',
              fontSize: 13,
              outline: 'none',
            }}
          />
          <button type="button" style={disabledLook(BUTTON, busy)} disabled={busy} onClick={() => void loadBooks(false)} data-testid="weread-refresh">
            {tx.refresh}
          </button>
        </div>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(2, minmax(0, 1fr))', gap: 8 }}>
          {visible.map((book, i) => (
            <BookButton key={book.bookId + '#' + i} book={book} tx={tx} disabled={busy} onOpen={() => void open(book)} />
          ))}
          {!busy && visible.length === 0 && (
            <div style={{ gridColumn: '1 / -1', textAlign: 'center', color: 'var(--text-muted)', fontSize: 13, padding: '24px 0' }}>{tx.noBooks}</div>
          )}
        </div>
      </div>
    );
  } else if (connected && openBook) {
    const none = notes.length === 0;
    view = (
      <div style={{ display: 'flex', flexDirection: 'column', gap: 10 }} data-testid="weread-notes">
        <div style={{ display: 'flex', alignItems: 'center', gap: 8, flexWrap: 'wrap' }}>
          <button type="button" style={disabledLook(BUTTON, busy)} disabled={busy} onClick={back} data-testid="weread-back">
            {tx.back}
          </button>
          <div style={{ flex: 1, minWidth: 120, display: 'flex', flexDirection: 'column', gap: 2 }}>
            <span style={{ ...ONE_LINE, fontSize: 13, fontWeight: 700 }} title={openBook.title}>
              {openBook.title}
            </span>
            <span style={{ fontSize: 11, color: 'var(--text-secondary)' }} data-testid="weread-selected">
              {tx.selected(ticked.size, notes.length)}
            </span>
          </div>
          <button type="button" style={disabledLook(BUTTON, busy || none)} disabled={busy || none} onClick={() => setTicks(new Set(notes.map((n) => n.id)))}>
            {tx.selectAll}
          </button>
          <button type="button" style={disabledLook(BUTTON, busy || none)} disabled={busy || none} onClick={() => setCollapsed(new Set(groups.map((g) => g.key)))}>
            {tx.collapseAll}
          </button>
          <button type="button" style={disabledLook(BUTTON, busy || none)} disabled={busy || none} onClick={() => setCollapsed(new Set())}>
            {tx.expandAll}
          </button>
          <button type="button" style={disabledLook(BUTTON, busy || ticked.size === 0)} disabled={busy || ticked.size === 0} onClick={() => setTicks(new Set())}>
            {tx.clear}
          </button>
        </div>
        {groups.map((group) => {
          const isCollapsed = collapsed.has(group.key);
          const count = group.notes.filter((n) => ticked.has(n.id)).length;
          const parents = group.path.slice(0, -1);
          return (
            <div key={group.key} data-testid="weread-chapter" style={{ border: '1px solid var(--border)', borderRadius: 6, background: 'var(--bg-secondary)' }}>
              <div style={{ minHeight: 42, display: 'flex', alignItems: 'center', gap: 8, padding: '0 10px' }}>
                <button
                  type="button"
                  aria-expanded={!isCollapsed}
                  title={isCollapsed ? tx.expandChapter : tx.collapseChapter}
                  onClick={() =>
                    setCollapsed((c) => {
                      const next = new Set(c);
                      if (next.has(group.key)) next.delete(group.key);
                      else next.add(group.key);
                      return next;
                    })
                  }
                  style={{ background: 'none', border: 'none', color: 'var(--text-secondary)', cursor: 'pointer', padding: 4, fontSize: 11 }}
                >
                  <span style={{ display: 'inline-block', transform: isCollapsed ? 'rotate(-90deg)' : 'none', transition: 'transform 160ms ease' }}>▼</span>
                </button>
                <span style={{ ...ONE_LINE, flex: 1, fontSize: 13 }} title={group.key}>
                  {parents.map((part, i) => (
                    <span key={i} style={{ color: 'var(--text-muted)', fontWeight: 400 }}>
                      {part + ' / '}
                    </span>
                  ))}
                  <span style={{ fontWeight: 700 }}>{group.path[group.path.length - 1]}</span>
                </span>
                <span style={{ fontSize: 10, color: 'var(--text-muted)', flexShrink: 0 }}>{count + ' / ' + group.notes.length}</span>
                <TriStateBox state={chapterTick(group.notes, ticked)} label={tx.selectChapter} onChange={() => setTicks(toggleChapter(ticked, group.notes))} />
              </div>
              {!isCollapsed && (
                <div style={{ display: 'flex', flexDirection: 'column', gap: 6, padding: '0 10px 10px' }}>
                  {group.notes.map((note) => (
                    <NoteBox key={note.id} note={note} ticked={ticked.has(note.id)} tx={tx} onToggle={() => setTicks(toggleNote(ticked, note.id))} />
                  ))}
                </div>
              )}
            </div>
          );
        })}
        {!busy && none && <div style={{ textAlign: 'center', color: 'var(--text-muted)', fontSize: 13, padding: '24px 0' }}>{tx.noNotes}</div>}
      </div>
    );
  }

  const sendStyle = (enabled: boolean): CSSProperties =>
    enabled
      ? { ...BUTTON, fontSize: 13, padding: '6px 14px', background: 'var(--accent)', borderColor: 'var(--accent)', color: '#fff' }
      : { ...BUTTON, fontSize: 13, padding: '6px 14px', color: 'var(--text-muted)', cursor: 'not-allowed' };

  return (
    <section
      aria-label={tx.panelName}
      style={{
        height: '100%',
        width: '100%',
        display: 'flex',
        flexDirection: 'column',
        border: '1px solid var(--border)',
        borderRadius: 6,
        background: 'var(--bg-primary)',
        minHeight: 0,
      }}
    >
      <div style={{ flex: 1, minHeight: 260, overflowY: 'auto', padding: 16 }}>
        {view}
        {busy && (
          <div style={{ marginTop: 12, fontSize: 12, color: 'var(--text-secondary)' }} data-testid="weread-loading">
            {tx.loading}
          </div>
        )}
        {error && (
          <div
            role="alert"
            data-testid="weread-error"
            style={{
              marginTop: 12,
              padding: '8px 10px',
              borderRadius: 6,
              border: '1px solid rgba(239, 68, 68, 0.4)',
              background: 'rgba(239, 68, 68, 0.08)',
              color: '#ef4444',
              fontSize: 12,
              whiteSpace: 'pre-wrap',
              wordBreak: 'break-word',
            }}
          >
            {error}
          </div>
        )}
      </div>
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8, padding: '10px 16px', borderTop: '1px solid var(--border)', flexShrink: 0 }}>
        <button type="button" style={sendStyle(sendable)} disabled={!sendable} onClick={() => void send('article')} data-testid="weread-to-article">
          📝 {tx.toArticle}
        </button>
        <button type="button" style={sendStyle(sendable)} disabled={!sendable} onClick={() => void send('card')} data-testid="weread-to-cards">
          🖼️ {tx.toCards}
        </button>
      </div>
    </section>
  );
}
