// The card theme gallery: palette tiles on a rotating 3D strip, arrows, a caption and a grouped
// quick-jump select.
import { useEffect, useRef, type CSSProperties } from 'react';
import { RING_TRANSITION, ringFrame, ringOffset, ringPlacement, selectedPosition, steppedIndex, wheelStep } from '../../../services/ringGallery';
import { PaletteTile } from './PaletteTile';
import type { CardThemeGroup, CardThemeOption } from './palette';
import { themeTexts } from './texts';

/** The group captions, from the studio's message table. */
export interface CardThemeGalleryLabels {
  cardThemes: string;
  baseThemes: string;
  imageThemes: string;
}

export interface CardThemeGalleryProps {
  options: readonly CardThemeOption[];
  selectedId: string;
  onSelect: (id: string) => void;
  lang: string;
  labels: CardThemeGalleryLabels;
}

const ARROW: CSSProperties = {
  position: 'absolute',
  top: 60,
  width: 28,
  height: 38,
  padding: 0,
  borderRadius: 5,
  border: '1px solid var(--border)',
  background: 'color-mix(in srgb, var(--bg-secondary) 88%, transparent)',
  color: 'var(--text-primary)',
  fontSize: 24,
  lineHeight: 1,
  cursor: 'pointer',
  zIndex: 20,
};

const GROUPS: readonly { group: CardThemeGroup; label: keyof CardThemeGalleryLabels }[] = [
  { group: 'card', label: 'cardThemes' },
  { group: 'base', label: 'baseThemes' },
  { group: 'image', label: 'imageThemes' },
];

export function CardThemeGallery({ options, selectedId, onSelect, lang, labels }: CardThemeGalleryProps) {
  const t = themeTexts(lang);
  const count = options.length;
  const current = selectedPosition(options, selectedId);
  const selected = count > 0 ? options[current] : undefined;

  // The newest step function, for the wheel listener registered once below.
  const step = (d: number) => {
    const next = steppedIndex(current, d, count);
    if (next !== null) onSelect(options[next].id);
  };
  const stepRef = useRef(step);
  stepRef.current = step;

  // A native listener, because the wheel has to be taken from the page (React's is passive).
  const stageRef = useRef<HTMLDivElement>(null);
  const selectRef = useRef<HTMLSelectElement>(null);
  useEffect(() => {
    const stage = stageRef.current;
    if (!stage) return;
    const onWheel = (e: WheelEvent) => {
      if (selectRef.current?.contains(e.target as Node)) return;
      e.preventDefault();
      const d = wheelStep(e.deltaY);
      if (d !== 0) stepRef.current(d);
    };
    stage.addEventListener('wheel', onWheel, { passive: false });
    return () => stage.removeEventListener('wheel', onWheel);
  }, []);

  return (
    <div
      ref={stageRef}
      role="group"
      tabIndex={0}
      aria-label={t.gallery}
      data-card-theme-gallery=""
      onKeyDown={(e) => {
        if (e.key === 'ArrowLeft') {
          e.preventDefault();
          step(-1);
        } else if (e.key === 'ArrowRight') {
          e.preventDefault();
          step(1);
        }
      }}
      style={{ position: 'relative', height: 226, perspective: 800, overflow: 'hidden', outline: 'none' }}
    >
      <div style={{ position: 'absolute', inset: '0 34px 60px', transformStyle: 'preserve-3d' }}>
        {options.map((option, i) => {
          const isSelected = i === current;
          const place = ringPlacement(ringOffset(i, current, count), isSelected);
          const frame = ringFrame(isSelected, option.palette.accent);
          return (
            <button
              key={option.id}
              type="button"
              aria-label={t.option(option.name)}
              aria-pressed={isSelected}
              data-theme-id={option.id}
              onClick={() => onSelect(option.id)}
              style={{
                position: 'absolute',
                left: '50%',
                top: isSelected ? 4 : 14,
                width: 126,
                height: 140,
                padding: 0,
                background: option.palette.background,
                borderRadius: 7,
                border: frame.border,
                boxShadow: frame.boxShadow,
                transform: place.transform,
                zIndex: place.zIndex,
                opacity: place.opacity,
                pointerEvents: place.visible ? 'auto' : 'none',
                cursor: 'pointer',
                overflow: 'hidden',
                transition: RING_TRANSITION,
              }}
            >
              <PaletteTile palette={option.palette} />
            </button>
          );
        })}
      </div>
      <button type="button" title={t.previous} aria-label={t.previous} onClick={() => step(-1)} style={{ ...ARROW, left: 0 }}>
        ‹
      </button>
      <button type="button" title={t.next} aria-label={t.next} onClick={() => step(1)} style={{ ...ARROW, right: 0 }}>
        ›
      </button>
      <div
        style={{
          position: 'absolute',
          left: 0,
          right: 0,
          bottom: 36,
          display: 'flex',
          justifyContent: 'center',
          alignItems: 'baseline',
          gap: 6,
          fontSize: 12,
          fontWeight: 700,
          color: 'var(--text-primary)',
        }}
      >
        <span data-testid="card-theme-caption">{selected ? selected.name : t.loading}</span>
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
        value={selected ? selected.id : ''}
        onChange={(e) => onSelect(e.target.value)}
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
        {count === 0 && <option value="">{t.loading}</option>}
        {GROUPS.map(({ group, label }) => {
          const members = options.filter((o) => o.group === group);
          if (members.length === 0) return null;
          return (
            <optgroup key={group} label={labels[label]}>
              {members.map((o) => (
                <option key={o.id} value={o.id}>
                  {o.name}
                </option>
              ))}
            </optgroup>
          );
        })}
        {options
          .filter((o) => o.group === 'custom')
          .map((o) => (
            <option key={o.id} value={o.id}>
              {o.name}
            </option>
          ))}
      </select>
    </div>
  );
}
