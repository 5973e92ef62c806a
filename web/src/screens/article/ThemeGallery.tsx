// The theme carousel: miniature articles on a ring, arrows, a caption and a quick-jump select.
import type { CSSProperties } from 'react';
import { RING_TRANSITION } from '../../services/ringGallery';
import type { ThemeMeta, ThemeMetaList } from '../../services/wireTypes';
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
    select: zh ? '快速跳转主题' : 'Jump to theme',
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

const ARROW_STYLE: CSSProperties = {
  position: 'absolute',
  top: 68,
  width: 28,
  height: 38,
  borderRadius: 5,
  fontSize: 25,
  lineHeight: 1,
  border: '1px solid var(--border)',
  background: 'color-mix(in srgb, var(--bg-secondary) 50%, transparent)',
  color: 'var(--text-primary)',
  cursor: 'pointer',
  zIndex: 20,
  padding: 0,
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
      onKeyDown={(e) => {
        if (e.key === 'ArrowLeft') {
          e.preventDefault();
          step(-1);
        } else if (e.key === 'ArrowRight') {
          e.preventDefault();
          step(1);
        }
      }}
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
              style={{
                position: 'absolute',
                left: '50%',
                top: place.top,
                width: 126,
                height: 158,
                padding: 0,
                background: '#ffffff',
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
              <ThemeThumbnail theme={theme} detail={details[theme.id]} />
            </button>
          );
        })}
      </div>
      <button type="button" title={t.previous} aria-label={t.previous} onClick={() => step(-1)} style={{ ...ARROW_STYLE, left: 0 }}>
        ‹
      </button>
      <button type="button" title={t.next} aria-label={t.next} onClick={() => step(1)} style={{ ...ARROW_STYLE, right: 0 }}>
        ›
      </button>
      <div
        style={{
          position: 'absolute',
          bottom: 36,
          left: 0,
          right: 0,
          textAlign: 'center',
          fontSize: 12,
          fontWeight: 700,
          display: 'flex',
          justifyContent: 'center',
          alignItems: 'baseline',
          gap: 6,
        }}
      >
        <span data-testid="theme-caption">{currentTheme ? currentTheme.name : t.loading}</span>
        {count > 0 && (
          <span style={{ fontSize: 10, fontWeight: 400, color: 'var(--text-muted)' }}>
            {current + 1} / {count}
          </span>
        )}
      </div>
      <select
        aria-label={t.select}
        disabled={count === 0}
        value={count === 0 ? '' : selectedId}
        onChange={(e) => onSelect(e.target.value)}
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
        {count === 0 ? (
          <option value="">{t.loading}</option>
        ) : (
          <>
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
          </>
        )}
      </select>
    </div>
  );
}
