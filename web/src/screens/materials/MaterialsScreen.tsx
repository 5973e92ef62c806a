// The materials screen: outside sources whose content goes on to an article or to cards.
import { useLanguageStore } from '../../services/stores/languageStore';
import { materialsTexts } from './texts';
import { WereadImportPanel, type OutputKind } from './WereadImportPanel';

export interface MaterialsScreenProps {
  onOutput: (markdown: string, kind: OutputKind) => void | Promise<void>;
}

const SOURCE_TAB = {
  padding: '8px 2px',
  marginRight: 20,
  fontSize: 13,
  background: 'none',
  border: 'none',
  borderBottom: '2px solid transparent',
  color: 'var(--text-secondary)',
} as const;

export function MaterialsScreen({ onOutput }: MaterialsScreenProps) {
  const lang = useLanguageStore((s) => s.lang);
  const tx = materialsTexts(lang);
  return (
    <div data-screen="materials" style={{ height: '100%', display: 'flex', flexDirection: 'column', minHeight: 0 }}>
      <div style={{ padding: '16px 16px 0' }}>
        <h1 style={{ fontSize: 18, fontWeight: 600 }}>{tx.title}</h1>
        <div style={{ fontSize: 12, color: 'var(--text-muted)', marginTop: 4 }}>{tx.subtitle}</div>
      </div>
      <div role="tablist" style={{ display: 'flex', padding: '8px 16px 0', borderBottom: '1px solid var(--border)' }}>
        <button
          type="button"
          role="tab"
          aria-selected="true"
          style={{ ...SOURCE_TAB, borderBottomColor: 'var(--accent)', color: 'var(--accent)', fontWeight: 600, cursor: 'default' }}
        >
          {tx.sourceWeRead}
        </button>
        {['Notion', 'Obsidian'].map((name) => (
          <button key={name} type="button" role="tab" aria-selected="false" disabled title={tx.comingSoon} style={{ ...SOURCE_TAB, opacity: 0.45, cursor: 'not-allowed' }}>
            {name}
          </button>
        ))}
      </div>
      <div style={{ flex: 1, minHeight: 0, padding: 16 }}>
        <WereadImportPanel lang={lang} onOutput={onOutput} />
      </div>
    </div>
  );
}
