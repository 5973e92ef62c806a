// What the shell mounts for each screen and dialog. Until a screen's own module is built, its
// mount point shows the screen's name.
import { lazy, Suspense, type ComponentType, type CSSProperties } from 'react';
import { useI18n } from '../services/languageStore';
import type { ScreenKey } from './NavRail';
import { ArticleWorkspace } from '../screens/article';
import { useCardStore } from '../screens/cards/cardStore';
import { SettingsDialog as SettingsDialogView } from '../dialogs/settings';
import { MaterialsScreen as MaterialsScreenView } from '../screens/materials';

export interface InspirationScreenProps {
  entityId: null;
  onOpenSupport: () => void;
  style: CSSProperties;
}

export interface MaterialsScreenProps {
  /** A rejection is shown on the materials screen; nothing was handed on. */
  onOutput: (markdown: string, kind: string) => void | Promise<void>;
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

export const InspirationScreen: ComponentType<InspirationScreenProps> = () => <ScreenName screen="inspiration" />;
export const MaterialsScreen: ComponentType<MaterialsScreenProps> = MaterialsScreenView;
export const ArticleScreen: ComponentType = ArticleWorkspace;
// The card studio (with its PNG encoder) loads on its first visit; its store loads at start.
const CardStudio = lazy(() => import('../screens/cards').then((m) => ({ default: m.CardStudio })));
export const CardScreen: ComponentType = () => (
  <Suspense fallback={<div data-screen="card" style={{ height: '100%' }} />}>
    <CardStudio />
  </Suspense>
);

/** The settings dialog, once built; the gear button opens it. */
export const SettingsDialog: ComponentType<{ onClose: () => void }> | null = SettingsDialogView;
/** The tipping dialog, once built; it is shown inside the shell's overlay. */
export { TippingDialog } from '../dialogs/tipping';

/** Hands Markdown from the materials screen to the card studio. */
export const setCardSource: ((markdown: string) => void) | null = (markdown) => useCardStore.getState().setSource(markdown);
