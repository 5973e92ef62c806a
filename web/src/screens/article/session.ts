// The editor's text for the page's life. The screen comes and goes with the navigation rail;
// the text it holds stays here, so a switch to another screen and back keeps unsaved edits,
// and the shell can tell at closing time whether anything is unsaved. The editor's undo
// history stays here too, beside the text its steps were taken on.
import { create } from 'zustand';
import { loadMarkdownDraft, removeMarkdownDraft, SAMPLE_ARTICLE, storedDraft, writeMarkdownDraft, type DraftWrite } from './draft';
import { EditHistory } from './editHistory';

interface ArticleSession {
  /** The editor text; null until the screen first opens. */
  text: string | null;
  /** The draft as it was last read or written: the text is unsaved while it differs. */
  saved: string;
}

export const useArticleSession = create<ArticleSession>()(() => ({ text: null, saved: '' }));

/** The editor's undo history for the page's life: every change of the text is one of its steps or part of one. */
export const articleHistory = new EditHistory();

/** A text that replaces the article from outside the editor, as one step of its history. */
function replaceFromOutside(text: string | null, next: string): void {
  if (text === null) return;
  articleHistory.record({ before: text, after: next, selectionBefore: null, selectionAfter: null, input: null, time: performance.now() });
}

/** The text the editor opens with. */
export function openArticleText(): string {
  const stored = loadMarkdownDraft();
  const { text, saved } = useArticleSession.getState();
  // A draft that changed while the screen was away (Markdown sent from the materials screen)
  // replaces the remembered text; otherwise the remembered text, saved or not, comes back.
  if (text !== null && stored === saved) return text;
  replaceFromOutside(text, stored);
  useArticleSession.setState({ text: stored, saved: stored });
  return stored;
}

export function setArticleText(text: string): void {
  useArticleSession.setState({ text });
}

export function hasUnsavedArticle(state: ArticleSession = useArticleSession.getState()): boolean {
  return state.text !== null && state.text !== state.saved;
}

/**
 * The article as the user has it now: the editor's text (saved or not) once the screen has
 * opened, else the stored draft; null when there is neither, or only the untouched sample.
 */
export function currentArticleText(): string | null {
  const { text } = useArticleSession.getState();
  const current = text ?? storedDraft();
  return current === SAMPLE_ARTICLE ? null : current;
}

/** Writes the editor text as the draft; on a refusal the text stays, still unsaved. */
export function saveArticleText(): DraftWrite {
  const { text } = useArticleSession.getState();
  if (text === null) return { ok: true };
  const written = writeMarkdownDraft(text);
  if (written.ok) useArticleSession.setState({ saved: text });
  return written;
}

/** The article reset: no draft, the sample in the editor. */
export function resetArticleText(): void {
  removeMarkdownDraft();
  useArticleSession.setState({ text: SAMPLE_ARTICLE, saved: loadMarkdownDraft() });
}

/**
 * Markdown handed over by another screen replaces the article and becomes its draft. When the
 * draft cannot be written the text is still shown, as unsaved, so nothing is lost.
 */
export function handOverArticle(markdown: string): DraftWrite {
  const written = writeMarkdownDraft(markdown);
  replaceFromOutside(useArticleSession.getState().text, markdown);
  useArticleSession.setState({ text: markdown, saved: written.ok ? markdown : loadMarkdownDraft() });
  return written;
}
