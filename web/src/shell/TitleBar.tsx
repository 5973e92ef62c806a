// The window's own title bar: drag area, update notice, theme, language, tip, settings and
// the window controls (the native window has no decorations).
import type { CSSProperties, ReactNode } from 'react';
import { closeWindow, minimizeWindow, startDraggingWindow, toggleMaximizeWindow } from '../bridge';
import { useI18n, useLanguageStore } from '../services/stores/languageStore';
import { useSettingsStore } from '../services/stores/settingsStore';

const BAR_STYLE: CSSProperties = {
  height: 36,
  display: 'flex',
  alignItems: 'center',
  padding: '0 12px',
  background: 'var(--bg-titlebar)',
  borderBottom: '1px solid var(--border)',
  flexShrink: 0,
  userSelect: 'none',
};

const DRAG_STYLE: CSSProperties = {
  flex: 1,
  display: 'flex',
  alignItems: 'center',
  gap: 6,
  fontSize: 13,
  fontWeight: 600,
  cursor: 'move',
  minWidth: 0,
  height: '100%',
};

export const TITLE_BUTTON_STYLE: CSSProperties = {
  width: 32,
  height: 32,
  background: 'none',
  border: 'none',
  padding: 0,
  borderRadius: 4,
  fontSize: 13,
  color: 'var(--text-secondary)',
  display: 'inline-flex',
  alignItems: 'center',
  justifyContent: 'center',
  lineHeight: 1,
  cursor: 'pointer',
};

const UPDATE_STYLE: CSSProperties = {
  fontSize: 11,
  color: '#22c55e',
  background: 'none',
  border: 'none',
  marginRight: 8,
  cursor: 'pointer',
};

// Window commands fail only outside the host, where there is no window to control.
const ignore = () => undefined;

function TitleButton(props: { title?: string; label?: string; testId?: string; onClick: () => void; style?: CSSProperties; children: ReactNode }) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.label}
      data-testid={props.testId}
      onClick={props.onClick}
      style={props.style ? { ...TITLE_BUTTON_STYLE, ...props.style } : TITLE_BUTTON_STYLE}
    >
      {props.children}
    </button>
  );
}

export interface TitleBarProps {
  /** The newer version named on the product page, when one was found. */
  update: { latest: string; url: string } | null;
  onOpenSupport: () => void;
  onOpenSettings: () => void;
}

export function TitleBar({ update, onOpenSupport, onOpenSettings }: TitleBarProps) {
  const t = useI18n();
  const lang = useLanguageStore((s) => s.lang);
  const toggleLang = useLanguageStore((s) => s.toggleLang);
  const theme = useSettingsStore((s) => s.theme);
  const setTheme = useSettingsStore((s) => s.setTheme);
  const english = lang === 'en';
  const languageLabel = english ? '切换到中文' : 'Switch to English';

  return (
    <div style={BAR_STYLE} data-testid="title-bar">
      <div style={DRAG_STYLE} onMouseDown={() => void startDraggingWindow().catch(ignore)} data-testid="drag-area">
        <img src="/quorvel.svg" width={16} height={16} alt="" style={{ width: 16, height: 16 }} />
        <span>{t.app.title}</span>
      </div>
      {update && (
        <button type="button" style={UPDATE_STYLE} onClick={() => window.open(update.url, '_blank')}>
          {t.app.updateAvailable(update.latest)}
        </button>
      )}
      <TitleButton title={theme === 'dark' ? t.app.toLight : t.app.toDark} onClick={() => setTheme(theme === 'dark' ? 'light' : 'dark')}>
        {theme === 'dark' ? '☀️' : '🌙'}
      </TitleButton>
      <TitleButton title={languageLabel} label={languageLabel} onClick={toggleLang}>
        <img src={english ? '/flag-cn.svg' : '/flag-us.svg'} width={20} height={14} alt="" style={{ width: 20, height: 14 }} />
      </TitleButton>
      <TitleButton title="Buy me tokens" label="Buy me tokens" onClick={onOpenSupport} style={{ fontSize: 16 }}>
        ⛽
      </TitleButton>
      <TitleButton title={t.app.settings} onClick={onOpenSettings}>
        ⚙️
      </TitleButton>
      <TitleButton testId="window-minimize" onClick={() => void minimizeWindow().catch(ignore)}>
        ─
      </TitleButton>
      <TitleButton testId="window-maximize" onClick={() => void toggleMaximizeWindow().catch(ignore)}>
        □
      </TitleButton>
      <TitleButton testId="window-close" onClick={() => void closeWindow().catch(ignore)} style={{ color: '#ef4444' }}>
        ✕
      </TitleButton>
    </div>
  );
}
