// The theme carousel: miniature articles on a ring, arrows, a caption and a quick-jump select.
import type { CSSProperties } from 'react';
import { ringItemStyle } from '../../services/lib/ringGallery';
import { RingGalleryControls, ringArrowKeys, type ArrowLook } from '../../services/components/RingGalleryControls';
import type { ThemeMeta, ThemeMetaList } from '../../services/host/wireTypes';
import {
  galleryIndex,
  ringOffset,
  steppedIndex,
  themeGroups,
  thumbnailColors,
  thumbnailFrame,
  thumbnailLook,
  thumbnailPlacement,
  wheelStep,
} from './gallery';

function galleryTexts(lang: string) {
  const zh = lang === 'zh';
  return {
    label: zh ? '主题画廊，使用左右方向键切换' : 'Theme gallery; use arrow keys to navigate',
    thumbnail: (name: string) => (zh ? '选择' + name + '主题' : 'Select ' + name + ' theme'),
    previous: zh ? '上一个主题' : 'Previous theme',
    next: zh ? '下一个主题' : 'Next theme',
    loading: zh ? '加载主题中…' : 'Loading themes...',
    jump: zh ? '快速跳转主题' : 'Jump to theme',
    base: zh ? '基础主题' : 'Base themes',
    imagery: zh ? '意象主题' : 'Imagery themes',
  };
}

export function ThemeThumbnail({ theme, detail }: { theme: ThemeMetaList; detail: ThemeMeta | null | undefined }) {
  const c = thumbnailColors(theme, detail);
  const look = thumbnailLook(theme.id);
  const minimal = detail?.minimal ?? false;
  const radius = look.paper ? 0 : 2;
  const introBorder: CSSProperties = look.topRule
    ? { borderTop: '3px solid ' + c.primary }
    : look.bottomRule
      ? { borderBottom: '1px solid ' + c.primary }
      : { borderLeft: '3px solid ' + c.primary };
  const line = (width: string, height: number, color: string, opacity = 1): CSSProperties => ({
    width,
    height,
    background: color,
    opacity,
    borderRadius: radius,
  });
  return (
    <div
      style={{
        position: 'absolute',
        inset: 0,
        padding: '12px 10px',
        display: 'flex',
        flexDirection: 'column',
        gap: 6,
        background: look.fluorite ? c.lightBg : '#ffffff',
        fontFamily: look.paper ? "Georgia, 'Songti SC', serif" : undefined,
        borderRadius: 'inherit',
        overflow: 'hidden',
        textAlign: 'left',
      }}
    >
      <div style={line('72%', 6, c.title)} />
      <div
        style={{
          padding: '5px 4px',
          background: minimal ? 'transparent' : c.lightBg,
          display: 'flex',
          flexDirection: 'column',
          gap: 3,
          ...introBorder,
        }}
      >
        <div style={line('90%', 3, c.darkText, 0.8)} />
        <div style={line('64%', 3, c.darkText, 0.45)} />
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
        {!look.bottomRule && <div style={{ width: 14, height: 9, background: c.primary, borderRadius: look.topRule ? 0 : 2 }} />}
        <div style={{ width: 42, height: 4, background: c.title, borderRadius: radius }} />
      </div>
      <div style={line('86%', 2, c.body, 0.5)} />
      <div style={line('96%', 2, c.body, 0.5)} />
      <div style={{ width: 24, height: 5, background: c.lightTag, borderRadius: 2 }} />
    </div>
  );
}

export const GALLERY_HEIGHT = 246;

const ARROW_LOOK: ArrowLook = {
  top: 68,
  fontSize: 25,
  background: 'color-mix(in srgb, var(--bg-secondary) 50%, transparent)',
};

export function ArticleThemeGallery({
  themes,
  details,
  selectedId,
  onSelect,
  lang,
}: {
  themes: ThemeMetaList[];
  details: Record<string, ThemeMeta>;
  selectedId: string;
  onSelect: (id: string) => void;
  lang: string;
}) {
  const t = galleryTexts(lang);
  const count = themes.length;
  const current = galleryIndex(themes, selectedId);
  const step = (d: number) => {
    const next = steppedIndex(current, d, count);
    if (next !== null) onSelect(themes[next].id);
  };
  const groups = themeGroups(themes);
  const currentTheme = count > 0 ? themes[current] : undefined;

  return (
    <div
      tabIndex={0}
      aria-label={t.label}
      onKeyDown={ringArrowKeys(step)}
      onWheel={(e) => {
        const d = wheelStep(e.deltaY);
        if (d !== 0) step(d);
      }}
      // The tab body is a scrolling flex column: the gallery keeps its height there instead of
      // giving it up when the window is short.
      style={{ position: 'relative', height: GALLERY_HEIGHT, flexShrink: 0, perspective: 800, overflow: 'hidden', outline: 'none' }}
    >
      <div style={{ position: 'absolute', top: 0, left: 34, right: 34, bottom: 60, transformStyle: 'preserve-3d' }}>
        {themes.map((theme, i) => {
          const selected = i === current;
          const offset = ringOffset(i, current, count);
          const place = thumbnailPlacement(offset, selected);
          const primary = details[theme.id]?.primary ?? theme.primary;
          const frame = thumbnailFrame(selected, primary);
          return (
            <button
              key={theme.id}
              type="button"
              aria-label={t.thumbnail(theme.name)}
              aria-pressed={selected}
              data-theme-id={theme.id}
              onClick={() => onSelect(theme.id)}
              style={{ ...ringItemStyle(place, frame), top: place.top, height: 158, background: '#ffffff' }}
            >
              <ThemeThumbnail theme={theme} detail={details[theme.id]} />
            </button>
          );
        })}
      </div>
      <RingGalleryControls
        texts={t}
        arrowLook={ARROW_LOOK}
        caption={currentTheme?.name}
        captionTestId="theme-caption"
        current={current}
        count={count}
        onStep={step}
        value={selectedId}
        onSelect={onSelect}
      >
        <optgroup label={t.base}>
          {groups.base.map((theme) => (
            <option key={theme.id} value={theme.id}>
              {theme.name}
            </option>
          ))}
        </optgroup>
        <optgroup label={t.imagery}>
          {groups.imagery.map((theme) => (
            <option key={theme.id} value={theme.id}>
              {theme.name}
            </option>
          ))}
        </optgroup>
      </RingGalleryControls>
    </div>
  );
}
