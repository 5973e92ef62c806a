// What the shell mounts for each screen and dialog. Until a screen's own module is built, its
// mount point shows the screen's name.
import type { ComponentType, CSSProperties } from 'react';
import { useI18n } from '../services/languageStore';
import type { ScreenKey } from './NavRail';
import { ArticleWorkspace } from '../screens/article';
import { InspirationScreen as InspirationHome } from '../screens/inspiration';

export interface InspirationScreenProps {
  entityId: null;
  onOpenSupport: () => void;
  style: CSSProperties;
}

export interface MaterialsScreenProps {
  onOutput: (markdown: string, kind: string) => void;
}

function ScreenName({ screen }: { screen: ScreenKey }) {
  const t = useI18n();
  const names: Record<ScreenKey, string> = {
    inspiration: t.app.navInspiration,
    materials: t.app.navMaterials,
    gzh: t.app.navGzh,
    card: t.app.navCard,
  };
  return (
    <div
      data-screen={screen}
      style={{ height: '100%', display: 'flex', alignItems: 'center', justifyContent: 'center', color: 'var(--text-muted)', fontSize: 14 }}
    >
      {names[screen]}
    </div>
  );
}

export const InspirationScreen: ComponentType<InspirationScreenProps> = InspirationHome;
export const MaterialsScreen: ComponentType<MaterialsScreenProps> = () => <ScreenName screen="materials" />;
export const ArticleScreen: ComponentType = ArticleWorkspace;
export const CardScreen: ComponentType = () => <ScreenName screen="card" />;

/** The settings dialog, once built; the gear button opens it. */
export const SettingsDialog: ComponentType<{ onClose: () => void }> | null = null;
/** The tipping dialog, once built; it is shown inside the shell's overlay. */
export const TippingDialog: ComponentType<{ onClose: () => void; error: string; setError: (e: string) => void }> | null = null;

/** Hands Markdown from the materials screen to the card studio; set when the card store exists. */
export const setCardSource: ((markdown: string) => void) | null = null;
