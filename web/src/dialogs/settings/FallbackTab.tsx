// The fallback tab: the ordered list of models the chat client tries after the current one.
import { useI18n } from '../../services/stores/languageStore';
import type { FallbackEntry, ProviderConfigs } from '../../services/llm/types';
import { addFallback, entryKey, fallbackCandidates, moveFallback, removeFallback } from './fallbackChain';
import { OPTION_STYLE, SELECT_STYLE } from './styles';

export interface FallbackTabProps {
  primary: FallbackEntry;
  providerConfigs: ProviderConfigs;
  fallbacks: FallbackEntry[];
  onChange: (list: FallbackEntry[]) => void;
}

const ROW_BUTTON_STYLE = {
  width: 28,
  height: 28,
  flexShrink: 0,
  border: '1px solid var(--border)',
  borderRadius: 4,
  background: 'var(--bg-input)',
  color: 'var(--text-primary)',
  cursor: 'pointer',
  fontSize: 13,
  padding: 0,
} as const;

function RowButton({ label, text, disabled, onClick }: { label: string; text: string; disabled?: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
      style={disabled ? { ...ROW_BUTTON_STYLE, opacity: 0.4, cursor: 'not-allowed' } : ROW_BUTTON_STYLE}
    >
      {text}
    </button>
  );
}

export function FallbackTab({ primary, providerConfigs, fallbacks, onChange }: FallbackTabProps) {
  const t = useI18n();
  const chain = Array.isArray(fallbacks) ? fallbacks : [];
  const offered = fallbackCandidates(providerConfigs, primary, chain);

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: 12 }} data-testid="tab-fallback">
      <div style={{ fontSize: 12, color: 'var(--text-secondary)', lineHeight: 1.6 }}>{t.settings.fallbackDescription}</div>
      {chain.length === 0 && (
        <div style={{ textAlign: 'center', color: 'var(--text-muted)', fontSize: 13, padding: '24px 0' }}>{t.settings.fallbackEmpty}</div>
      )}
      {chain.map((entry, index) => (
        <div
          key={entryKey(entry) + '#' + index}
          data-testid="fallback-row"
          style={{
            display: 'flex',
            alignItems: 'center',
            gap: 10,
            padding: '8px 10px',
            border: '1px solid var(--border)',
            borderRadius: 6,
            background: 'var(--bg-secondary)',
          }}
        >
          <span
            style={{
              width: 22,
              height: 22,
              flexShrink: 0,
              borderRadius: 4,
              background: 'var(--bg-input)',
              border: '1px solid var(--border)',
              display: 'inline-flex',
              alignItems: 'center',
              justifyContent: 'center',
              fontSize: 11,
              color: 'var(--text-secondary)',
            }}
          >
            {index + 1}
          </span>
          <div style={{ flex: 1, minWidth: 0 }}>
            <div style={{ fontSize: 13, overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }} title={entry.model}>
              {entry.model}
            </div>
            <div style={{ fontSize: 11, color: 'var(--text-muted)' }}>{entry.provider}</div>
          </div>
          <RowButton label={t.settings.moveUp} text="↑" disabled={index === 0} onClick={() => onChange(moveFallback(chain, index, -1))} />
          <RowButton
            label={t.settings.moveDown}
            text="↓"
            disabled={index === chain.length - 1}
            onClick={() => onChange(moveFallback(chain, index, 1))}
          />
          <RowButton label={t.settings.remove} text="×" onClick={() => onChange(removeFallback(chain, index))} />
        </div>
      ))}
      <select
        value=""
        disabled={offered.length === 0}
        onChange={(e) => {
          const next = addFallback(chain, e.target.value);
          if (next !== chain) onChange(next);
        }}
        style={offered.length === 0 ? { ...SELECT_STYLE, opacity: 0.6, cursor: 'not-allowed' } : SELECT_STYLE}
        data-testid="fallback-add"
      >
        <option value="" style={OPTION_STYLE}>
          {offered.length > 0 ? t.settings.fallbackAdd : t.settings.fallbackNoModels}
        </option>
        {offered.map((c) => (
          <option key={entryKey(c)} value={entryKey(c)} style={OPTION_STYLE}>
            {c.provider + ' · ' + c.model}
          </option>
        ))}
      </select>
    </div>
  );
}
