// The navigation rail that switches the four screens.
import type { CSSProperties } from 'react';
import { useI18n } from '../services/stores/languageStore';

export type ScreenKey = 'inspiration' | 'materials' | 'gzh' | 'card';

const RAIL_STYLE: CSSProperties = {
  width: 64,
  flexShrink: 0,
  background: 'var(--bg-secondary)',
  borderRight: '1px solid var(--border)',
  display: 'flex',
  flexDirection: 'column',
  padding: 6,
  gap: 4,
};

export function NavRailButton(props: { active: boolean; onClick: () => void; icon: string; label: string }) {
  return (
    <button
      type="button"
      onClick={props.onClick}
      aria-pressed={props.active}
      style={{
        border: 'none',
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: 4,
        padding: '10px 4px',
        borderRadius: 6,
        cursor: 'pointer',
        background: props.active ? 'var(--accent)' : 'transparent',
        color: props.active ? '#fff' : 'var(--text-secondary)',
      }}
    >
      <span style={{ fontSize: 18, lineHeight: 1 }}>{props.icon}</span>
      <span style={{ fontSize: 11, fontWeight: 600 }}>{props.label}</span>
    </button>
  );
}

export function NavRail({ screen, onSelect }: { screen: ScreenKey; onSelect: (screen: ScreenKey) => void }) {
  const t = useI18n();
  const items: { key: ScreenKey; icon: string; label: string }[] = [
    { key: 'inspiration', icon: '💡', label: t.app.navInspiration },
    { key: 'materials', icon: '🗃️', label: t.app.navMaterials },
    { key: 'gzh', icon: '📝', label: t.app.navGzh },
    { key: 'card', icon: '🖼️', label: t.app.navCard },
  ];
  return (
    <nav style={RAIL_STYLE}>
      {items.map((item) => (
        <NavRailButton key={item.key} active={screen === item.key} onClick={() => onSelect(item.key)} icon={item.icon} label={item.label} />
      ))}
    </nav>
  );
}
