// Where Markdown from the materials screen goes: the article draft or the card studio.
import { isDesktopHost, loadDialog } from '../bridge';
import { useLanguageStore } from '../services/languageStore';
import type { ScreenKey } from './NavRail';

export const ARTICLE_DRAFT_KEY = 'quorvel-markdown-draft';

export const DRAFT_WRITE_FAILED = '无法写入图文草稿：本地存储已满或不可用，当前草稿未改动';

export interface MaterialsTargets {
  showScreen: (screen: ScreenKey) => void;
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

function currentDraft(): string | null {
  try {
    return localStorage.getItem(ARTICLE_DRAFT_KEY);
  } catch {
    return null;
  }
}

/**
 * Hands Markdown on. An article replaces the stored draft, asking first when the draft holds
 * other text; a cancel changes nothing. Rejects with a message when the draft cannot be
 * written, before switching screens, so the workspace never opens on the old draft as if the
 * notes had arrived.
 */
export async function routeMaterialsOutput(markdown: string, kind: string, targets: MaterialsTargets): Promise<void> {
  if (kind === 'article') {
    const draft = currentDraft();
    if (draft !== null && draft.trim() !== '' && draft !== markdown) {
      const replace = await (targets.confirmReplaceDraft ?? askReplaceDraft)();
      if (!replace) return;
    }
    // The article workspace reads the draft when it mounts, so write before switching.
    try {
      localStorage.setItem(ARTICLE_DRAFT_KEY, markdown);
    } catch {
      throw new Error(DRAFT_WRITE_FAILED);
    }
    targets.showScreen('gzh');
    return;
  }
  targets.setCardSource(markdown);
  targets.showScreen('card');
}
