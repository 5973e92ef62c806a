// Imports WeRead highlights and thoughts: the books that hold notes, one book's notes by
// chapter with ticks, and the ticked notes sent on as Markdown.
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { fetchWereadBookNotes, fetchWereadNotebooks } from '../../services/weread/wereadClient';
import { wereadKeyStatus } from '../../services/weread/wereadKeys';
import { wereadNotesToMarkdown } from '../../services/weread/wereadMarkdown';
import type { WereadBook, WereadNote } from '../../services/weread/wereadTypes';
import { loadWereadPanelState, saveWereadPanelState, type WereadPanelState } from './panelState';
import { BookGrid } from './BookGrid';
import { ChapterList } from './ChapterList';
import { canSend, chapterGroups, idsOfBook, shownBooks, tickedNotes, toggleChapter, toggleNote } from './selection';
import { materialsTexts } from './texts';
import './materials.css';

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

  const body = useRef<HTMLDivElement>(null);
  // The ticked set as last set, for handlers that stay the same from one drawing to the next.
  const tickedNow = useRef(ticked);

  const remember = useCallback((partial: Partial<WereadPanelState>) => {
    remembered.current = saveWereadPanelState(partial, remembered.current).state;
  }, []);

  const open = async (book: WereadBook, ids?: readonly string[]) => {
    setBusy(true);
    setError('');
    try {
      const bookNotes = await fetchWereadBookNotes(book);
      const tick = idsOfBook(bookNotes, ids ?? []);
      setOpenBook(book);
      setNotes(bookNotes);
      tickedNow.current = tick;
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

  const setTicks = useCallback((next: Set<string>) => {
    tickedNow.current = next;
    setTicked(next);
    remember({ selectedNoteIds: [...next] });
  }, [remember]);
  const onToggleNote = useCallback((id: string) => setTicks(toggleNote(tickedNow.current, id)), [setTicks]);
  const onToggleChapter = useCallback((chapterNotes: WereadNote[]) => setTicks(toggleChapter(tickedNow.current, chapterNotes)), [setTicks]);
  const onToggleCollapsed = useCallback(
    (key: string) =>
      setCollapsed((c) => {
        const next = new Set(c);
        if (next.has(key)) next.delete(key);
        else next.add(key);
        return next;
      }),
    [],
  );

  const back = () => {
    setOpenBook(null);
    setNotes([]);
    tickedNow.current = new Set();
    setTicked(tickedNow.current);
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

  // A book's press, the same function from one drawing to the next (the book buttons keep theirs).
  const openNow = useRef(open);
  openNow.current = open;
  const onOpenBook = useCallback((book: WereadBook) => void openNow.current(book), []);

  const groups = useMemo(() => chapterGroups(notes), [notes]);
  const sendable = canSend(busy, openBook, ticked);
  const visible = useMemo(() => shownBooks(books, query), [books, query]);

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
        <BookGrid books={visible} tx={tx} busy={busy} onOpen={onOpenBook} scroller={body} />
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
            <span className="weread-one-line" style={{ fontSize: 13, fontWeight: 700 }} title={openBook.title}>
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
        <ChapterList
          blocks={groups}
          collapsed={collapsed}
          ticked={ticked}
          scroller={body}
          tx={tx}
          onToggleNote={onToggleNote}
          onToggleChapter={onToggleChapter}
          onToggleCollapsed={onToggleCollapsed}
        />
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
      <div ref={body} style={{ flex: 1, minHeight: 260, overflowY: 'auto', padding: 16 }}>
        {view}
        {(busy || error) && (
          <div className="weread-feedback">
            {busy && (
              <div className="weread-loading" data-testid="weread-loading">
                {tx.loading}
              </div>
            )}
            {error && (
              <div role="alert" className="weread-error" data-testid="weread-error">
                {error}
              </div>
            )}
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
