// The card theme gallery: palette tiles on a rotating 3D strip, arrows, a caption and a grouped
// quick-jump select.
import { useEffect, useRef } from 'react';
import { ringFrame, ringItemStyle, ringOffset, ringPlacement, selectedPosition, steppedIndex, wheelStep } from '../../../services/lib/ringGallery';
import { RingGalleryControls, ringArrowKeys, type ArrowLook } from '../../../services/components/RingGalleryControls';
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

const ARROW_LOOK: ArrowLook = {
  top: 60,
  fontSize: 24,
  background: 'color-mix(in srgb, var(--bg-secondary) 88%, transparent)',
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
      onKeyDown={ringArrowKeys(step)}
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
              style={{ ...ringItemStyle(place, frame), top: isSelected ? 4 : 14, height: 140, background: option.palette.background }}
            >
              <PaletteTile palette={option.palette} />
            </button>
          );
        })}
      </div>
      <RingGalleryControls
        texts={t}
        arrowLook={ARROW_LOOK}
        caption={selected?.name}
        captionTestId="card-theme-caption"
        current={current}
        count={count}
        onStep={step}
        value={selected ? selected.id : ''}
        onSelect={onSelect}
        selectRef={selectRef}
      >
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
      </RingGalleryControls>
    </div>
  );
}
