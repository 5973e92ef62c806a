// Where Markdown from the materials screen goes: the article draft or the card studio.
import type { ScreenKey } from './NavRail';

export const ARTICLE_DRAFT_KEY = 'quorvel-markdown-draft';

export interface MaterialsTargets {
  showScreen: (screen: ScreenKey) => void;
  setCardSource: (markdown: string) => void;
}

export function routeMaterialsOutput(markdown: string, kind: string, targets: MaterialsTargets): void {
  if (kind === 'article') {
    // The article workspace reads the draft when it mounts, so write before switching.
    localStorage.setItem(ARTICLE_DRAFT_KEY, markdown);
    targets.showScreen('gzh');
    return;
  }
  targets.setCardSource(markdown);
  targets.showScreen('card');
}
