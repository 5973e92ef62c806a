// What the shell mounts for each screen and dialog. Only the home screen is part of the
// start-up bundle: every other screen and dialog loads on its first use, so the first frame
// parses and runs no more code than it shows.
import { lazy, Suspense, type ComponentType, type CSSProperties, type ReactNode } from 'react';
import { useCardStore } from '../screens/cards/cardStore';
import { InspirationScreen as InspirationHome } from '../screens/inspiration';
import type { TippingDialogProps } from '../dialogs/tipping';

export interface InspirationScreenProps {
  entityId: null;
  onOpenSupport: () => void;
  style: CSSProperties;
}

export interface MaterialsScreenProps {
  /** A rejection is shown on the materials screen; nothing was handed on. */
  onOutput: (markdown: string, kind: string) => void | Promise<void>;
}

/** Wraps a lazily loaded component; `fallback` shows while its code loads. */
function onDemand<P extends object>(load: () => Promise<ComponentType<P>>, fallback: ReactNode = null): ComponentType<P> {
  const View = lazy(() => load().then((component) => ({ default: component }))) as unknown as ComponentType<P>;
  const Mounted = (props: P) => (
    <Suspense fallback={fallback}>
      <View {...props} />
    </Suspense>
  );
  return Mounted;
}

const screenPlaceholder = (name: string) => <div data-screen-loading={name} style={{ height: '100%' }} />;

export const InspirationScreen: ComponentType<InspirationScreenProps> = InspirationHome;
export const MaterialsScreen = onDemand<MaterialsScreenProps>(
  () => import('../screens/materials').then((m) => m.MaterialsScreen),
  screenPlaceholder('materials'),
);
export const ArticleScreen = onDemand<object>(() => import('../screens/article/ArticleWorkspace').then((m) => m.ArticleWorkspace), screenPlaceholder('gzh'));
// The card studio (with its PNG encoder) loads on its first visit; its store loads at start.
export const CardScreen = onDemand<object>(
  () => import('../screens/cards').then((m) => m.CardStudio),
  <div data-screen="card" style={{ height: '100%' }} />,
);

/** The settings dialog; the gear button opens it. */
export const SettingsDialog: ComponentType<{ onClose: () => void }> | null = onDemand(() =>
  import('../dialogs/settings').then((m) => m.SettingsDialog),
);
/** The tipping dialog, shown inside the shell's overlay. */
export const TippingDialog = onDemand<TippingDialogProps>(() => import('../dialogs/tipping').then((m) => m.TippingDialog));

/** Starts fetching the code of the screens and dialogs the user may open next, once the
 *  first frame is on screen, so a first click on the rail does not wait for the network of
 *  the application scheme. Failures are left to the screen's own load. */
export function preloadOtherScreens(): void {
  for (const load of [
    () => import('../screens/article/ArticleWorkspace'),
    () => import('../dialogs/settings'),
    () => import('../screens/materials'),
    () => import('../dialogs/tipping'),
  ]) {
    load().catch(() => undefined);
  }
}

/** Hands Markdown from the materials screen to the card studio. */
export const setCardSource: ((markdown: string) => void) | null = (markdown) => useCardStore.getState().setSource(markdown);
