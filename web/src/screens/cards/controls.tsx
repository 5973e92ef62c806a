// Small controls shared by the studio's panes.
import { useState, type CSSProperties, type ReactNode } from 'react';
import { numberEntry } from './presets';

export const ERROR_RED = '#ef6b62';
export const WARNING_AMBER = '#f59e0b';

export const INPUT: CSSProperties = {
  width: '100%',
  boxSizing: 'border-box',
  background: 'var(--bg-primary)',
  color: 'var(--text-primary)',
  border: '1px solid var(--border)',
  borderRadius: 5,
  padding: '8px 9px',
  fontSize: 13,
};

/**
 * The web view paints native selects with the light desktop theme while taking the page's text
 * colour, so selects are drawn by the page itself, with a small caret.
 */
export const SELECT: CSSProperties = {
  ...INPUT,
  appearance: 'none',
  WebkitAppearance: 'none',
  paddingRight: 26,
  backgroundImage:
    'linear-gradient(45deg, transparent 50%, var(--text-secondary) 50%), linear-gradient(135deg, var(--text-secondary) 50%, transparent 50%)',
  backgroundPosition: 'calc(100% - 15px) 55%, calc(100% - 10px) 55%',
  backgroundSize: '5px 5px, 5px 5px',
  backgroundRepeat: 'no-repeat',
};

export const BUTTON: CSSProperties = {
  border: '1px solid var(--border)',
  borderRadius: 5,
  background: 'var(--bg-primary)',
  color: 'var(--text-primary)',
  padding: '7px 10px',
  fontSize: 12,
  cursor: 'pointer',
};

export const PRIMARY_BUTTON: CSSProperties = {
  ...BUTTON,
  border: '1px solid var(--accent)',
  background: 'var(--accent)',
  color: '#fff',
  fontWeight: 700,
  padding: '9px 14px',
  fontSize: 13,
};

export const PANE_TITLE: CSSProperties = { fontSize: 14, fontWeight: 750, color: 'var(--text-primary)' };

export const HINT: CSSProperties = { fontSize: 11, color: 'var(--text-muted)', lineHeight: 1.5 };

export function Field({ label, children, htmlFor }: { label: ReactNode; children: ReactNode; htmlFor?: string }) {
  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 5, minWidth: 0 }}>
      <label htmlFor={htmlFor} style={{ fontSize: 12, fontWeight: 600, color: 'var(--text-secondary)' }}>
        {label}
      </label>
      {children}
    </div>
  );
}

export function Section({ title, children }: { title: ReactNode; children: ReactNode }) {
  return (
    <section style={{ display: 'flex', flexDirection: 'column', gap: 10 }}>
      <div style={{ fontSize: 12, fontWeight: 700, color: 'var(--text-primary)' }}>{title}</div>
      {children}
    </section>
  );
}

/**
 * A number input that only ever hands on values within its range: a value typed within the
 * range applies at once, anything else when the input loses focus, clamped (an empty or
 * unreadable entry becomes the smallest value).
 */
export function NumberField({
  value,
  min,
  max,
  onChange,
  label,
  id,
  style,
}: {
  value: number;
  min: number;
  max: number;
  onChange: (value: number) => void;
  label: string;
  id?: string;
  style?: CSSProperties;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = (text: string) => {
    const next = numberEntry(text, { min, max });
    if (next !== value) onChange(next);
    setDraft(null);
  };
  return (
    <input
      id={id}
      type="number"
      aria-label={label}
      min={min}
      max={max}
      value={draft ?? String(value)}
      onChange={(e) => {
        const text = e.target.value;
        setDraft(text);
        const n = Number(text);
        if (text.trim() !== '' && Number.isInteger(n) && n >= min && n <= max && n !== value) onChange(n);
      }}
      onBlur={(e) => commit(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter') commit((e.target as HTMLInputElement).value);
      }}
      style={{ ...INPUT, width: 92, ...style }}
    />
  );
}
