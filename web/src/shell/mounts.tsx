// What the shell mounts for each screen and dialog.
import { lazy, Suspense, type ComponentType, type CSSProperties } from 'react';
import { ArticleWorkspace } from '../screens/article';
import { useCardStore } from '../screens/cards/cardStore';
import { SettingsDialog as SettingsDialogView } from '../dialogs/settings';
import { MaterialsScreen as MaterialsScreenView } from '../screens/materials';
import { InspirationScreen as InspirationHome } from '../screens/inspiration';

export interface InspirationScreenProps {
  entityId: null;
  onOpenSupport: () => void;
  style: CSSProperties;
}

export interface MaterialsScreenProps {
  /** A rejection is shown on the materials screen; nothing was handed on. */
  onOutput: (markdown: string, kind: string) => void | Promise<void>;
}

export const InspirationScreen: ComponentType<InspirationScreenProps> = InspirationHome;
export const MaterialsScreen: ComponentType<MaterialsScreenProps> = MaterialsScreenView;
export const ArticleScreen: ComponentType = ArticleWorkspace;
// The card studio (with its PNG encoder) loads on its first visit; its store loads at start.
const CardStudio = lazy(() => import('../screens/cards').then((m) => ({ default: m.CardStudio })));
export const CardScreen: ComponentType = () => (
  <Suspense fallback={<div data-screen="card" style={{ height: '100%' }} />}>
    <CardStudio />
  </Suspense>
);

/** The settings dialog; the gear button opens it. */
export const SettingsDialog: ComponentType<{ onClose: () => void }> | null = SettingsDialogView;
/** The tipping dialog, shown inside the shell's overlay. */
export { TippingDialog } from '../dialogs/tipping';

/** Hands Markdown from the materials screen to the card studio. */
export const setCardSource: ((markdown: string) => void) | null = (markdown) => useCardStore.getState().setSource(markdown);
