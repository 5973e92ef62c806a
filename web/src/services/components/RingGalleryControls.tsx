// The controls around a ring gallery's strip: the previous and next arrows, the caption with the
// position, and the quick-jump select (its options come from the gallery).
import type { CSSProperties, KeyboardEvent, ReactNode, Ref } from 'react';

export interface RingGalleryTexts {
  previous: string;
  next: string;
  jump: string;
  loading: string;
}

/** Where a gallery's arrows sit and how they look over its strip. */
export type ArrowLook = Pick<CSSProperties, 'top' | 'fontSize' | 'background'>;

export interface RingGalleryControlsProps {
  texts: RingGalleryTexts;
  arrowLook: ArrowLook;
  /** The selected item's name, or undefined while there is none. */
  caption: string | undefined;
  captionTestId: string;
  current: number;
  count: number;
  onStep: (d: number) => void;
  value: string;
  onSelect: (id: string) => void;
  selectRef?: Ref<HTMLSelectElement>;
  /** The select's options; a "loading" option stands in while there are no items. */
  children: ReactNode;
}

const ARROW: CSSProperties = {
  position: 'absolute',
  width: 28,
  height: 38,
  padding: 0,
  borderRadius: 5,
  border: '1px solid var(--border)',
  color: 'var(--text-primary)',
  lineHeight: 1,
  cursor: 'pointer',
  zIndex: 20,
};

/** Left and right arrow keys step the gallery; other keys pass. */
export function ringArrowKeys(step: (d: number) => void) {
  return (e: KeyboardEvent) => {
    const d = e.key === 'ArrowLeft' ? -1 : e.key === 'ArrowRight' ? 1 : 0;
    if (d === 0) return;
    e.preventDefault();
    step(d);
  };
}

export function RingGalleryControls({
  texts: t,
  arrowLook,
  caption,
  captionTestId,
  current,
  count,
  onStep,
  value,
  onSelect,
  selectRef,
  children,
}: RingGalleryControlsProps) {
  return (
    <>
      <button type="button" title={t.previous} aria-label={t.previous} onClick={() => onStep(-1)} style={{ ...ARROW, ...arrowLook, left: 0 }}>
        ‹
      </button>
      <button type="button" title={t.next} aria-label={t.next} onClick={() => onStep(1)} style={{ ...ARROW, ...arrowLook, right: 0 }}>
        ›
      </button>
      <div
        style={{
          position: 'absolute',
          left: 0,
          right: 0,
          bottom: 36,
          textAlign: 'center',
          display: 'flex',
          justifyContent: 'center',
          alignItems: 'baseline',
          gap: 6,
          fontSize: 12,
          fontWeight: 700,
          color: 'var(--text-primary)',
        }}
      >
        <span data-testid={captionTestId}>{caption ?? t.loading}</span>
        {count > 0 && (
          <span style={{ fontSize: 10, fontWeight: 400, color: 'var(--text-muted)' }}>
            {current + 1} / {count}
          </span>
        )}
      </div>
      <select
        ref={selectRef}
        aria-label={t.jump}
        disabled={count === 0}
        value={count === 0 ? '' : value}
        onChange={(e) => onSelect(e.target.value)}
        // The select scrolls and takes keys itself: the gallery around it must not step.
        onWheel={(e) => e.stopPropagation()}
        onKeyDown={(e) => e.stopPropagation()}
        style={{
          position: 'absolute',
          left: 0,
          right: 0,
          bottom: 0,
          height: 30,
          background: 'var(--bg-secondary)',
          color: 'var(--text-primary)',
          border: '1px solid var(--border)',
          borderRadius: 6,
          fontSize: 12,
        }}
      >
        {count === 0 ? <option value="">{t.loading}</option> : children}
      </select>
    </>
  );
}
