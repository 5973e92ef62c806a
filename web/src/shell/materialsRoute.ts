// Where Markdown from the materials screen goes: the article draft or the card studio.
import { isDesktopHost, loadDialog } from '../bridge';
import { useLanguageStore } from '../services/stores/languageStore';
import { currentArticleText } from '../screens/article';
import type { ScreenKey } from './NavRail';

export interface MaterialsTargets {
  showScreen: (screen: ScreenKey) => void;
  /** Replaces the article and its draft; the workspace shows it when it mounts. */
  setArticle: (markdown: string) => void;
  setCardSource: (markdown: string) => void;
  /** Asks before a different draft is replaced; true replaces it. Defaults to a native box. */
  confirmReplaceDraft?: () => Promise<boolean>;
}

// Button labels carry GTK mnemonics: Alt+R replaces, Alt+C cancels.
function replaceQuestion(lang: string) {
  return lang === 'zh'
    ? { text: '图文草稿中已有其他内容。用导入的笔记替换它吗？当前草稿将被覆盖。', title: '替换图文草稿', okLabel: '替换(_R)', cancelLabel: '取消(_C)' }
    : {
        text: 'The article draft holds other text. Replace it with the imported notes? The current draft will be overwritten.',
        title: 'Replace article draft',
        okLabel: '_Replace',
        cancelLabel: '_Cancel',
      };
}

export async function askReplaceDraft(): Promise<boolean> {
  const { text, ...options } = replaceQuestion(useLanguageStore.getState().lang);
  if (!isDesktopHost()) return typeof window !== 'undefined' && window.confirm(text);
  const dialog = await loadDialog();
  return dialog.ask(text, options);
}

/**
 * Hands Markdown on. An article replaces the user's article and its draft, asking first when
 * the article (its unsaved edits included) holds other text; a cancel changes nothing. When the
 * draft cannot be written the notes still open in the workspace, as unsaved text.
 */
export async function routeMaterialsOutput(markdown: string, kind: string, targets: MaterialsTargets): Promise<void> {
  if (kind === 'article') {
    const current = currentArticleText();
    if (current !== null && current.trim() !== '' && current !== markdown) {
      const replace = await (targets.confirmReplaceDraft ?? askReplaceDraft)();
      if (!replace) return;
    }
    targets.setArticle(markdown);
    targets.showScreen('gzh');
    return;
  }
  targets.setCardSource(markdown);
  targets.showScreen('card');
}
