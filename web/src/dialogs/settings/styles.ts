// Control styles shared by the settings dialog's tabs.
import type { CSSProperties } from 'react';

export const FIELD_STYLE: CSSProperties = {
  background: 'var(--bg-input)',
  border: '1px solid var(--border)',
  borderRadius: 6,
  color: 'var(--text-primary)',
  padding: '6px 8px',
  fontSize: 13,
  outline: 'none',
  minWidth: 0,
};

// The web view paints a native select with the GTK theme whatever the page's colours; drawn
// without native appearance it takes the field look, with an arrow of its own.
const SELECT_ARROW =
  "url(\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='10' height='6'%3E%3Cpath d='M0 0l5 6 5-6z' fill='%239090b0'/%3E%3C/svg%3E\")";

export const SELECT_STYLE: CSSProperties = {
  ...FIELD_STYLE,
  cursor: 'pointer',
  appearance: 'none',
  WebkitAppearance: 'none',
  paddingRight: 28,
  backgroundImage: SELECT_ARROW,
  backgroundRepeat: 'no-repeat',
  backgroundPosition: 'right 10px center',
};

/** Options take the page colours; the web view would otherwise paint them with the GTK theme. */
export const OPTION_STYLE: CSSProperties = { background: 'var(--bg-input)', color: 'var(--text-primary)' };

export const LABEL_STYLE: CSSProperties = {
  display: 'flex',
  flexDirection: 'column',
  gap: 4,
  fontSize: 12,
  color: 'var(--text-secondary)',
};

const BUTTON_BASE: CSSProperties = {
  borderRadius: 6,
  padding: '6px 16px',
  fontSize: 13,
  cursor: 'pointer',
  whiteSpace: 'nowrap',
  flexShrink: 0,
};

export const ACCENT_BUTTON_STYLE: CSSProperties = {
  ...BUTTON_BASE,
  background: 'var(--accent)',
  color: '#fff',
  border: '1px solid var(--accent)',
};

export const SECONDARY_BUTTON_STYLE: CSSProperties = {
  ...BUTTON_BASE,
  background: 'var(--bg-secondary)',
  color: 'var(--text-primary)',
  border: '1px solid var(--border)',
};

/** A disabled button keeps its look, dimmed, and shows it does nothing. */
export function withDisabled(style: CSSProperties, disabled: boolean): CSSProperties {
  return disabled ? { ...style, opacity: 0.5, cursor: 'not-allowed' } : style;
}

export const STATUS_RED = '#ef4444';
export const STATUS_GREEN = '#22c55e';
