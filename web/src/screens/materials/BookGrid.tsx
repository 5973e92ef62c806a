// The books that hold notes, two to a row. Only the rows in sight are drawn (see listWindow):
// an account can hold hundreds of books.
import { memo, useMemo, useState, type RefObject } from 'react';
import { noteTotal, type WereadBook } from '../../services/weread/wereadTypes';
import { Space, useListWindow } from './listWindow';
import { rowWindow } from './noteWindow';
import type { MaterialsTexts } from './texts';

const GAP_PX = 8;
// A row's height with covers (58 px, 10 px padding, a border), before it was ever drawn.
const ROW_ESTIMATE_PX = 80;

const BookButton = memo(function BookButton({ book, tx, disabled, onOpen }: { book: WereadBook; tx: MaterialsTexts; disabled: boolean; onOpen: (book: WereadBook) => void }) {
  const [coverFailed, setCoverFailed] = useState(false);
  return (
    <button type="button" className="weread-book" onClick={() => onOpen(book)} disabled={disabled} data-testid="weread-book">
      {book.cover && !coverFailed && (
        <img src={book.cover} alt="" referrerPolicy="no-referrer" loading="lazy" onError={() => setCoverFailed(true)} className="weread-book-cover" />
      )}
      <span className="weread-book-lines">
        <span className="weread-one-line weread-book-title" title={book.title}>
          {book.title}
        </span>
        <span className="weread-one-line weread-book-author">{book.author || tx.unknownAuthor}</span>
        <span className="weread-one-line weread-book-counts">{tx.counts(book.noteCount, book.reviewCount, noteTotal(book))}</span>
      </span>
    </button>
  );
});

export interface BookGridProps {
  books: WereadBook[];
  tx: MaterialsTexts;
  busy: boolean;
  onOpen: (book: WereadBook) => void;
  /** The scrolling element the grid stands in. */
  scroller: RefObject<HTMLElement>;
}

export function BookGrid({ books, tx, busy, onOpen, scroller }: BookGridProps) {
  const { list, band, measured, assumed } = useListWindow(scroller);
  const rows = useMemo(() => {
    const out: { key: string; books: WereadBook[]; index: number }[] = [];
    for (let i = 0; i < books.length; i += 2) {
      const pair = books.slice(i, i + 2);
      out.push({ key: 'r:' + i + ':' + pair.map((b) => b.bookId).join('|'), books: pair, index: i });
    }
    return out;
  }, [books]);
  const heights = rows.map((row) => measured.get(row.key) ?? ROW_ESTIMATE_PX);
  const { first, last, before, after } = rowWindow(heights, GAP_PX, band.top, band.bottom);
  for (let i = first; i < last; i++) assumed.set(rows[i].key, heights[i]);
  return (
    <div ref={list} data-testid="weread-book-list" data-count={books.length} style={{ display: 'flex', flexDirection: 'column', gap: GAP_PX }}>
      {before > 0 && <Space height={before} />}
      {rows.slice(first, last).map((row) => (
        <div key={row.key} data-measure={row.key} style={{ display: 'grid', gridTemplateColumns: 'repeat(2, minmax(0, 1fr))', gap: GAP_PX }}>
          {row.books.map((book, j) => (
            <BookButton key={book.bookId + '#' + (row.index + j)} book={book} tx={tx} disabled={busy} onOpen={onOpen} />
          ))}
        </div>
      ))}
      {after > 0 && <Space height={after} />}
      {!busy && books.length === 0 && (
        <div style={{ textAlign: 'center', color: 'var(--text-muted)', fontSize: 13, padding: '24px 0' }}>{tx.noBooks}</div>
      )}
    </div>
  );
}
