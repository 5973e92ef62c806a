// The studio's centre pane: every card scaled down, as a carousel round the active card or as a
// three-column grid, with the status row under it.
import { useCallback, useEffect, useRef, useState, type CSSProperties } from 'react';
import { cardPictureIssue, useCardStore } from './cardStore';
import { CardFrame, type CardLook } from './frame/CardFrame';
import { carouselOffset, carouselPlacement, previewScale, stepIndex, type PreviewMode } from './preview';
import type { CardStudioTexts } from './texts';
import { SAMPLE_CARD_COPY } from './vocabulary';

const SHADOW = '0 18px 50px rgba(0, 0, 0, 0.38)';
const ARROW_ROOM = 56;
const STAGE_CHROME = 34 + 44 + 2 * 12 + 8;
const GRID_SHADOW = '0 10px 24px rgba(0, 0, 0, 0.28)';

export interface PreviewPaneProps {
  t: CardStudioTexts;
  look: CardLook;
  mode: PreviewMode;
  setMode: (mode: PreviewMode) => void;
  paneWidth: number;
  setPaneWidth: (width: number) => void;
  /** Every card's frame, by index, for the export. */
  frames: React.MutableRefObject<Map<number, HTMLDivElement>>;
  onSelectCard: (index: number) => void;
}

/** What a card says over its preview (never in its PNG): a picture that is not stored. */
function CardNotice({ text }: { text: string }) {
  return (
    <div
      data-card-notice=""
      role="status"
      style={{
        position: 'absolute',
        left: 6,
        right: 6,
        bottom: 6,
        zIndex: 5,
        padding: '4px 8px',
        borderRadius: 4,
        background: 'rgba(150, 28, 24, 0.92)',
        color: '#fff',
        fontSize: 12,
        lineHeight: 1.35,
        whiteSpace: 'pre-line',
        textAlign: 'left',
        boxShadow: '0 2px 8px rgba(0, 0, 0, 0.3)',
      }}
    >
      {text}
    </div>
  );
}

function ViewSwitch({ t, mode, setMode }: Pick<PreviewPaneProps, 't' | 'mode' | 'setMode'>) {
  const button = (value: PreviewMode, label: string) => (
    <button
      type="button"
      aria-pressed={mode === value}
      onClick={() => setMode(value)}
      style={{
        border: 'none',
        borderRadius: 4,
        padding: '5px 14px',
        fontSize: 12,
        cursor: 'pointer',
        background: mode === value ? 'var(--accent)' : 'transparent',
        color: mode === value ? '#fff' : 'var(--text-secondary)',
      }}
    >
      {label}
    </button>
  );
  return (
    <div role="group" aria-label={t.viewMode} style={{ display: 'flex', gap: 2, padding: 3, border: '1px solid var(--border)', borderRadius: 6, background: 'var(--bg-secondary)' }}>
      {button('carousel', t.carousel)}
      {button('grid', t.grid)}
    </div>
  );
}

const ARROW: CSSProperties = {
  position: 'absolute',
  top: '50%',
  transform: 'translateY(-50%)',
  width: 40,
  height: 56,
  borderRadius: 6,
  border: '1px solid var(--border)',
  background: 'var(--bg-secondary)',
  color: 'var(--text-primary)',
  fontSize: 36,
  lineHeight: 1,
  padding: 0,
  boxShadow: '0 8px 20px rgba(0, 0, 0, 0.2)',
  cursor: 'pointer',
  zIndex: 30,
};

export function PreviewPane({ t, look, mode, setMode, paneWidth, setPaneWidth, frames, onSelectCard }: PreviewPaneProps) {
  const cards = useCardStore((s) => s.cards);
  const active = useCardStore((s) => s.activeCardIndex);
  const setCardImage = useCardStore((s) => s.setCardImage);
  const pictureIssues = useCardStore((s) => s.pictureIssues);
  // The cards whose text does not fit even at the smallest step, by index, each with the word
  // too wide for its line when that is the reason ('' when it is too much text).
  const [tooFull, setTooFull] = useState<ReadonlyMap<number, string>>(new Map());
  const markTooFull = useCallback((i: number, full: boolean, tooWide?: string) => {
    setTooFull((map) => {
      if (full ? map.get(i) === (tooWide ?? '') : !map.has(i)) return map;
      const next = new Map(map);
      if (full) next.set(i, tooWide ?? '');
      else next.delete(i);
      return next;
    });
  }, []);
  const tooFullHandlers = useRef(new Map<number, (full: boolean, tooWide?: string) => void>());
  const tooFullHandler = (i: number) => {
    let handler = tooFullHandlers.current.get(i);
    if (!handler) {
      handler = (full: boolean, tooWide?: string) => markTooFull(i, full, tooWide);
      tooFullHandlers.current.set(i, handler);
    }
    return handler;
  };
  const pane = useRef<HTMLDivElement>(null);
  const [paneHeight, setPaneHeight] = useState(0);

  useEffect(() => {
    const node = pane.current;
    if (!node || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => {
      const rect = entries[0]?.contentRect;
      if (rect?.width) setPaneWidth(rect.width);
      if (rect?.height) setPaneHeight(rect.height);
    });
    observer.observe(node);
    return () => observer.disconnect();
  }, [setPaneWidth]);

  // The carousel's stage: the pane less the view switch, the status row, the gaps and room for
  // the arrows at the sides.
  const fit = paneHeight > 0 ? { width: paneWidth - 2 * ARROW_ROOM, height: paneHeight - STAGE_CHROME } : undefined;
  const s = previewScale(mode, look.width, look.height, paneWidth, fit);
  const w = look.width * s;
  const h = look.height * s;
  const n = cards.length;
  const activeCard = cards[active];
  const accent = look.palette.accent;

  const frameFor = (i: number) => {
    const card = cards[i];
    const isActive = i === active;
    const movable = isActive && card.image;
    return (
      <CardFrame
        ref={(node) => {
          if (node) frames.current.set(i, node);
          else frames.current.delete(i);
        }}
        look={look}
        copy={card.copy}
        image={card.image}
        index={i}
        count={n}
        scale={s}
        onMoveImage={movable ? (x, y) => card.image && setCardImage(i, { ...card.image, x, y }) : undefined}
        onTooFull={tooFullHandler(i)}
      />
    );
  };

  const tooFullText = (wide: string | undefined) => (wide === undefined ? '' : wide === '' ? t.tooFull : t.tooWide(wide));

  const box = (i: number, style: CSSProperties, children: React.ReactNode) => {
    const issue = cardPictureIssue({ pictureIssues }, cards[i]);
    return (
      <div
        key={i}
        data-card-index={i}
        data-active={i === active ? 'true' : undefined}
        onClick={() => onSelectCard(i)}
        style={{ position: 'relative', width: w, height: h, overflow: 'hidden', cursor: i === active ? 'default' : 'pointer', ...style }}
      >
        {children}
        {(issue || tooFull.has(i)) && (
          <CardNotice text={[tooFullText(tooFull.get(i)), issue ? t.pictureIssue(issue) : ''].filter(Boolean).join('\n')} />
        )}
      </div>
    );
  };

  let stage: React.ReactNode;
  if (n === 0) {
    stage = (
      <div style={{ flex: '1 0 auto', minHeight: h, width: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <div data-card-sample="" style={{ width: w, height: h, overflow: 'hidden', boxShadow: SHADOW }}>
          <CardFrame look={{ ...look, hasFooter: false }} copy={SAMPLE_CARD_COPY} scale={s} />
        </div>
      </div>
    );
  } else if (mode === 'carousel') {
    stage = (
      <div data-card-stage="carousel" style={{ position: 'relative', flex: '1 0 auto', minHeight: h, width: '100%', overflow: 'hidden' }}>
        {cards.map((_card, i) => {
          const d = carouselOffset(i, active, n);
          const p = carouselPlacement(d, w);
          const isActive = d === 0;
          return (
            <div
              key={i}
              style={{
                position: 'absolute',
                left: '50%',
                top: '50%',
                transform: p.transform,
                opacity: p.opacity,
                zIndex: p.zIndex,
                pointerEvents: p.hidden ? 'none' : undefined,
                transition: 'transform 280ms ease, opacity 280ms ease',
              }}
            >
              <div
                aria-hidden
                style={{
                  position: 'absolute',
                  inset: '-9%',
                  background: `radial-gradient(ellipse at center, ${accent}99 0%, ${accent}42 38%, transparent 72%)`,
                  filter: 'blur(28px)',
                  opacity: isActive ? 0.72 : 0,
                  transition: 'opacity 280ms ease',
                  pointerEvents: 'none',
                }}
              />
              {box(
                i,
                {
                  position: 'relative',
                  filter: p.filter,
                  boxShadow: isActive ? `0 0 0 1px ${accent}88, 0 0 24px ${accent}70, ${SHADOW}` : undefined,
                },
                frameFor(i),
              )}
            </div>
          );
        })}
        {n > 1 && (
          <>
            <button type="button" aria-label={t.previous} style={{ ...ARROW, left: 8 }} onClick={() => onSelectCard(stepIndex(active, -1, n))}>
              ‹
            </button>
            <button type="button" aria-label={t.next} style={{ ...ARROW, right: 8 }} onClick={() => onSelectCard(stepIndex(active, 1, n))}>
              ›
            </button>
          </>
        )}
      </div>
    );
  } else {
    stage = (
      <div
        data-card-stage="grid"
        style={{
          flex: '1 1 auto',
          minHeight: 0,
          width: '100%',
          overflow: 'auto',
          display: 'grid',
          gridTemplateColumns: 'repeat(3, max-content)',
          gridAutoRows: 'max-content',
          // Centred while it fits; a grid wider than a narrow pane starts at its left edge, so
          // that scrolling reaches every card.
          justifyContent: 'safe center',
          alignContent: 'start',
          gap: '22px 16px',
          padding: '20px 8px',
          boxSizing: 'border-box',
        }}
      >
        {cards.map((_card, i) =>
          box(i, { boxShadow: i === active ? `0 0 0 2px ${accent}, ${GRID_SHADOW}` : GRID_SHADOW }, frameFor(i)),
        )}
      </div>
    );
  }

  return (
    <div
      ref={pane}
      style={{ height: '100%', minWidth: 0, boxSizing: 'border-box', padding: '14px 16px 20px', display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 12, background: 'var(--bg-primary)', overflow: 'hidden' }}
    >
      <ViewSwitch t={t} mode={mode} setMode={setMode} />
      {stage}
      <div data-card-status="" style={{ height: 44, flex: '0 0 auto', display: 'flex', alignItems: 'center', justifyContent: 'center', gap: 10, fontSize: 13 }}>
        <strong style={{ maxWidth: 240, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', color: 'var(--text-primary)' }}>
          {activeCard ? activeCard.copy.title : t.waiting}
        </strong>
        <span style={{ color: 'var(--text-muted)' }}>{activeCard ? active + 1 + ' / ' + n : '0 / 0'}</span>
      </div>
    </div>
  );
}
