// The editor of the custom colours: a colour picker and a text box per palette colour.
import { useEffect, useState } from 'react';
import type { CardPalette } from '../vocabulary';
import { themeTexts } from './texts';

const HEX6 = /^#[0-9a-f]{6}$/i;
// The longest colour text a preset file takes back.
const MAX_COLOUR_LENGTH = 64;
const KEYS = ['background', 'foreground', 'accent', 'muted'] as const;

function ColourRow({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  // The text box keeps what is typed; only a non-empty entry is written, so the palette never
  // holds an empty colour (a preset with one could not be imported again).
  const [draft, setDraft] = useState(value);
  useEffect(() => setDraft(value), [value]);
  return (
    <label style={{ display: 'grid', gridTemplateColumns: '1fr 30px 92px', alignItems: 'center', gap: 8, fontSize: 12 }}>
      <span style={{ color: 'var(--text-secondary)' }}>{label}</span>
      <input
        type="color"
        aria-label={label}
        value={HEX6.test(value) ? value.toLowerCase() : '#000000'}
        onChange={(e) => onChange(e.target.value.toUpperCase())}
        style={{ width: 30, height: 24, padding: 0, border: '1px solid var(--border)', borderRadius: 4, background: 'transparent' }}
      />
      <input
        type="text"
        aria-label={label}
        value={draft}
        maxLength={MAX_COLOUR_LENGTH}
        spellCheck={false}
        onChange={(e) => {
          setDraft(e.target.value);
          const next = e.target.value.trim();
          if (next !== '') onChange(next);
        }}
        onBlur={() => setDraft(value)}
        style={{
          width: 92,
          padding: '4px 6px',
          fontSize: 12,
          fontFamily: 'var(--font-mono)',
          background: 'var(--bg-input)',
          color: 'var(--text-primary)',
          border: '1px solid var(--border)',
          borderRadius: 4,
          outline: 'none',
        }}
      />
    </label>
  );
}

export function CustomPaletteEditor({
  palette,
  onChange,
  lang,
}: {
  palette: CardPalette;
  onChange: (colours: Partial<CardPalette>) => void;
  lang: string;
}) {
  const t = themeTexts(lang);
  return (
    <div
      data-custom-palette-editor=""
      style={{ display: 'grid', gap: 8, padding: 10, border: '1px solid var(--border)', borderRadius: 6 }}
    >
      {KEYS.map((key) => (
        <ColourRow key={key} label={t.colours[key]} value={palette[key]} onChange={(value) => onChange({ [key]: value })} />
      ))}
    </div>
  );
}
