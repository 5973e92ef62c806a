// Small controls and control styles shared by the article screen's tabs.
import type { CSSProperties, ReactNode } from 'react';

export const BUTTON_STYLE: CSSProperties = {
  padding: '5px 10px',
  fontSize: 12,
  borderRadius: 4,
  border: '1px solid var(--border)',
  background: 'var(--bg-secondary)',
  color: 'var(--text-primary)',
  cursor: 'pointer',
};

export const DANGER_BUTTON_STYLE: CSSProperties = { ...BUTTON_STYLE, background: '#dc2626', color: '#fff', border: '1px solid #dc2626' };

export const INPUT_STYLE: CSSProperties = {
  background: 'var(--bg-secondary)',
  color: 'var(--text-primary)',
  border: '1px solid var(--border)',
  borderRadius: 6,
  padding: '6px 8px',
  fontSize: 13,
  outline: 'none',
};

export const SELECT_STYLE: CSSProperties = { ...INPUT_STYLE, padding: '4px 6px', fontSize: 12 };

/** One line that never wraps: text that does not fit ends in an ellipsis (give it a tooltip). */
export const ONE_LINE: CSSProperties = { whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis', minWidth: 0 };

const FIELD_LABEL_STYLE: CSSProperties = { ...ONE_LINE, fontSize: 12, color: 'var(--text-muted)' };

export function SectionLabel({ children, style }: { children: ReactNode; style?: CSSProperties }) {
  return <div style={{ fontSize: 12, fontWeight: 600, color: 'var(--text-secondary)', ...style }}>{children}</div>;
}

export function CheckboxField({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 13, cursor: 'pointer' }}>
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      {label}
    </label>
  );
}

export function ToolbarButton({
  label,
  title,
  onClick,
  italic,
  strike,
}: {
  label: string;
  title: string;
  onClick: () => void;
  italic?: boolean;
  strike?: boolean;
}) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      // Keeping mouse-down from the button leaves the text area its selection and focus.
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
      style={{
        ...BUTTON_STYLE,
        width: 28,
        height: 28,
        padding: 0,
        fontWeight: 700,
        fontSize: 12,
        fontStyle: italic ? 'italic' : 'normal',
        textDecoration: strike ? 'line-through' : 'none',
      }}
    >
      {label}
    </button>
  );
}

export function ColorField({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
      <span title={label} style={{ ...FIELD_LABEL_STYLE, width: 50, flexShrink: 0 }}>
        {label}
      </span>
      <input
        type="color"
        aria-label={label}
        value={/^#[0-9a-fA-F]{6}$/.test(value) ? value : '#000000'}
        onChange={(e) => onChange(e.target.value)}
        style={{ width: 32, height: 24, padding: 0, border: 'none', background: 'none', flexShrink: 0 }}
      />
      <input
        type="text"
        aria-label={label}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        style={{ ...INPUT_STYLE, flex: 1, minWidth: 0 }}
      />
    </div>
  );
}

export const HEADING_WEIGHTS: { value: number; label: string }[] = [
  { value: 500, label: '中等' },
  { value: 700, label: '粗体' },
  { value: 800, label: '特粗' },
];

// A value that is none of the choices selects nothing (and stays in the detail until a pick).
function NumberSelect({ label, value, choices, onChange }: { label: string; value: number; choices: { value: number; label: string }[]; onChange: (n: number) => void }) {
  const known = choices.some((c) => c.value === value);
  return (
    <select aria-label={label} value={known ? String(value) : ''} onChange={(e) => onChange(Number(e.target.value))} style={SELECT_STYLE}>
      {!known && <option value="" disabled hidden />}
      {choices.map((c) => (
        <option key={c.value} value={String(c.value)}>
          {c.label}
        </option>
      ))}
    </select>
  );
}

const px = (sizes: number[]) => sizes.map((n) => ({ value: n, label: n + 'px' }));

export function HeadingSizeField({
  label,
  size,
  weight,
  sizes,
  onSize,
  onWeight,
}: {
  label: string;
  size: number;
  weight: number;
  sizes: number[];
  onSize: (n: number) => void;
  onWeight: (n: number) => void;
}) {
  return (
    <div style={{ display: 'grid', gridTemplateColumns: '58px minmax(0, 1fr) minmax(0, 1fr)', gap: 6, alignItems: 'center' }}>
      <span title={label} style={FIELD_LABEL_STYLE}>
        {label}
      </span>
      <NumberSelect label={label} value={size} choices={px(sizes)} onChange={onSize} />
      <NumberSelect label={label} value={weight} choices={HEADING_WEIGHTS} onChange={onWeight} />
    </div>
  );
}

export const BODY_SIZES = [14, 15, 16, 17];

export function FontSizeField({ label, value, onChange }: { label: string; value: number; onChange: (n: number) => void }) {
  return (
    <div style={{ display: 'grid', gridTemplateColumns: '58px minmax(0, 1fr)', gap: 6, alignItems: 'center' }}>
      <span title={label} style={FIELD_LABEL_STYLE}>
        {label}
      </span>
      <NumberSelect label={label} value={value} choices={px(BODY_SIZES)} onChange={onChange} />
    </div>
  );
}
