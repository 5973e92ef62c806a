// Where Markdown from the materials screen goes: the article draft or the card studio.
import type { ScreenKey } from './NavRail';

export interface MaterialsTargets {
  showScreen: (screen: ScreenKey) => void;
  /** Replaces the article and its draft; the workspace shows it when it mounts. */
  setArticle: (markdown: string) => void;
  setCardSource: (markdown: string) => void;
}

export function routeMaterialsOutput(markdown: string, kind: string, targets: MaterialsTargets): void {
  if (kind === 'article') {
    targets.setArticle(markdown);
    targets.showScreen('gzh');
    return;
  }
  targets.setCardSource(markdown);
  targets.showScreen('card');
}
