// The article screen: the editor column with its five tabs, the splitter and the live preview.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { resolveImageRefs, storeLocalImage } from '../../services/stores/imageStore';
import { pickImageFile } from '../../services/files/imagePicker';
import { useLanguageStore } from '../../services/stores/languageStore';
import { exportHtmlFile, exportMarkdownFile, openMarkdownFile } from '../../services/files/textFiles';
import { copyArticleHtml } from './clipboard';
import { CheckboxField, INPUT_STYLE, ONE_LINE, SectionLabel } from './controls';
import { SAMPLE_ARTICLE } from './draft';
import type { Edit } from './editHistory';
import * as editing from './editing';
import { draggedEditorWidth, dragUpperLimit, expandedEditorWidth, initialEditorWidth, MIN_EDITOR_WIDTH } from './editorWidth';
import { htmlFileText } from './htmlExport';
import { migrateInlineImagesReusing, replaceInlineImages, storeInlineImages } from './imageMigration';
import { KeywordTab } from './KeywordTab';
import { MarkdownTab, type EditorChange, type EditorHistoryKeys } from './MarkdownTab';
import { CollapsedPreviewButton, PreviewColumn } from './PreviewColumn';
import { ResetDialog } from './ResetDialog';
import { articleHistory, openArticleText, resetArticleText, saveArticleText, setArticleText } from './session';
import { articleTexts } from './texts';
import { ThemeTab } from './ThemeTab';
import { createToast, type Toast, type ToastState } from './toast';
import { putText } from './undoableEdit';
import { useArticleAi } from './useArticleAi';
import { useArticleTheme } from './useArticleTheme';
import { usePreview } from './usePreview';

export type ArticleTab = 'markdown' | 'theme' | 'keyword' | 'author' | 'options';
const TAB_ORDER: ArticleTab[] = ['markdown', 'theme', 'keyword', 'author', 'options'];

/**
 * A performance measure of the undo history's own work for the newest edit taken in, undo or
 * redo, read by the undo figures; its detail says which, and what the history then holds.
 */
export const HISTORY_STEP_MEASURE = 'article-editor-history-step';

function measureHistoryStep(what: 'record' | 'undo' | 'redo', start: number): void {
  const detail = { what, steps: articleHistory.undoable + articleHistory.redoable, heldUnits: articleHistory.heldUnits };
  performance.clearMeasures(HISTORY_STEP_MEASURE);
  performance.measure(HISTORY_STEP_MEASURE, { start, end: performance.now(), detail });
}

/** An edit of the screen's own (toolbar, import, model, reset), made on the editor's selection where it is open. */
function ownEdit(area: HTMLTextAreaElement | null): Omit<Edit, 'before' | 'after'> {
  return { selectionBefore: area ? [area.selectionStart, area.selectionEnd] : null, selectionAfter: null, input: null, time: performance.now() };
}

export function ArticleWorkspace() {
  const lang = useLanguageStore((s) => s.lang);
  const t = articleTexts(lang);

  const [markdown, setMarkdownState] = useState(openArticleText);
  const markdownRef = useRef(markdown);
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  /**
   * Sets the editor text. Every change is taken into the undo history: as `how` tells (an edit
   * of the browser's), else as one step of the screen's own, from the selection the editor
   * holds; null only for the history's own undo and redo.
   */
  const setMarkdown = useCallback((update: string | ((current: string) => string), how?: Omit<Edit, 'before' | 'after'> | null) => {
    const before = markdownRef.current;
    const next = typeof update === 'function' ? update(before) : update;
    if (how !== null) {
      const start = performance.now();
      articleHistory.record({ before, after: next, ...(how ?? ownEdit(textareaRef.current)) });
      measureHistoryStep('record', start);
    }
    markdownRef.current = next;
    setMarkdownState(next);
    setArticleText(next);
  }, []);

  const [author, setAuthor] = useState('');
  const [bio, setBio] = useState('');
  const [fullwidthPunct, setFullwidthPunct] = useState(true);
  const [autoNumber, setAutoNumber] = useState(true);
  const [toc, setToc] = useState(true);
  const [activeTab, setActiveTab] = useState<ArticleTab>('markdown');
  const [editorWidth, setEditorWidth] = useState(0);
  const [rootWidth, setRootWidth] = useState(0);
  const [resetOpen, setResetOpen] = useState(false);
  const [inserting, setInserting] = useState(false);
  const [previewOpen, setPreviewOpen] = useState(true);
  const [toastState, setToastState] = useState<ToastState | null>(null);

  const rootRef = useRef<HTMLDivElement>(null);
  const dragStart = useRef<{ x: number; width: number } | null>(null);
  const insertingRef = useRef(false);
  const toast = useRef<Toast | null>(null);

  // When the editor's newest edit began, until the preview's pause takes it.
  const editBegan = useRef<number | null>(null);
  const onEditorChange = useCallback(
    (text: string, change: EditorChange) => {
      editBegan.current = change.began;
      const { selectionBefore, selectionAfter, input, time, composition } = change;
      setMarkdown(text, { selectionBefore, selectionAfter, input, time, composition });
    },
    [setMarkdown],
  );
  // Undo and redo put the text in the editor as it stood, and the selection it had, at once;
  // the text then changes as for typing (the preview follows, the draft is saved on Save).
  const replayStep = useCallback(
    (redo: boolean, began: number) => {
      const area = textareaRef.current;
      if (!area) return;
      const start = performance.now();
      const replay = redo ? articleHistory.redo(markdownRef.current) : articleHistory.undo(markdownRef.current);
      measureHistoryStep(redo ? 'redo' : 'undo', start);
      if (!replay) return;
      putText(area, replay.text, replay.selection[0], replay.selection[1]);
      editBegan.current = began;
      setMarkdown(replay.text, null);
    },
    [setMarkdown],
  );
  const historyKeys = useMemo<EditorHistoryKeys>(
    () => ({ undo: (began) => replayStep(false, began), redo: (began) => replayStep(true, began), endRun: () => articleHistory.endRun() }),
    [replayStep],
  );
  const takeEditBegan = useCallback(() => {
    const began = editBegan.current;
    editBegan.current = null;
    return began;
  }, []);

  const theme = useArticleTheme();
  const ai = useArticleAi(markdownRef, setMarkdown, lang, t);
  const preview = usePreview(
    {
      markdown,
      themeId: theme.selectedId,
      keywordMode: ai.keywordMode,
      aiKeywords: ai.aiKeywords,
      author,
      bio,
      fullwidthPunct,
      autoNumber,
      toc,
      overridden: theme.overridden,
      themeDetail: theme.themeDetail,
      previewTitle: t.previewTitle,
    },
    takeEditBegan,
  );

  useEffect(() => {
    const created = createToast(setToastState);
    toast.current = created;
    return () => created.dispose();
  }, []);
  const showToast = useCallback((message: string, error = false) => toast.current?.show(message, error), []);

  useLayoutEffect(() => {
    if (editorWidth !== 0 || !rootRef.current) return;
    setEditorWidth(initialEditorWidth(rootRef.current.clientWidth));
  }, [editorWidth]);

  // A window made smaller keeps the preview at its minimum width; the chosen width comes back
  // when the window grows again.
  useLayoutEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    setRootWidth(root.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setRootWidth(root.clientWidth));
    observer.observe(root);
    return () => observer.disconnect();
  }, []);

  const chosenWidth = editorWidth || MIN_EDITOR_WIDTH;
  const shownWidth = rootWidth > 0 ? Math.min(chosenWidth, dragUpperLimit(rootWidth, true)) : chosenWidth;

  // Old drafts may still hold inline pictures. The references are laid over the text current
  // when the store answers, so that edits typed meanwhile stay.
  useEffect(() => {
    let live = true;
    storeInlineImages(markdownRef.current).then(
      (refs) => {
        if (live && refs.size > 0) setMarkdown((current) => replaceInlineImages(current, refs));
      },
      (error: unknown) => console.error('Failed to migrate inline Markdown images', error),
    );
    return () => {
      live = false;
    };
  }, [setMarkdown]);

  const replaceTextAndSelect = useCallback(
    (text: string, start: number, end: number) => {
      setMarkdown(text);
      requestAnimationFrame(() => {
        const area = textareaRef.current;
        if (!area) return;
        area.focus();
        area.setSelectionRange(start, end);
      });
    },
    [setMarkdown],
  );

  // A toolbar edit is one step of the history, from the selection it was made on to the one it leaves.
  const applyEdit = useCallback(
    (edit: editing.TextEdit) => {
      const area = textareaRef.current;
      if (!area) {
        replaceTextAndSelect(edit.text, edit.selectionStart, edit.selectionEnd);
        return;
      }
      const how = ownEdit(area);
      putText(area, edit.text, edit.selectionStart, edit.selectionEnd);
      setMarkdown(edit.text, { ...how, selectionAfter: [edit.selectionStart, edit.selectionEnd] });
    },
    [replaceTextAndSelect, setMarkdown],
  );

  const withSelection = useCallback(
    (make: (text: string, start: number, end: number) => editing.TextEdit) => {
      const area = textareaRef.current;
      if (!area) return;
      applyEdit(make(markdownRef.current, area.selectionStart, area.selectionEnd));
    },
    [applyEdit],
  );

  const saveMarkdownDraft = useCallback(() => {
    const written = saveArticleText();
    alert(written.ok ? t.saved : t.saveFailed + ': ' + written.reason);
  }, [t]);

  const insertLocalImage = useCallback(async () => {
    const area = textareaRef.current;
    if (!area || insertingRef.current) return;
    const start = area.selectionStart;
    const end = area.selectionEnd;
    const before = markdownRef.current;
    insertingRef.current = true;
    setInserting(true);
    try {
      const picked = await pickImageFile();
      if (!picked) return;
      const reference = await storeLocalImage(picked.dataUrl);
      // When the text changed while the picker was open, the image goes where the caret is now.
      const current = markdownRef.current;
      const now = textareaRef.current;
      const [s, e] =
        current === before || !now ? editing.clampSelection(current, start, end) : editing.clampSelection(current, now.selectionStart, now.selectionEnd);
      applyEdit(editing.insertImageLine(current, s, e, picked.name, reference));
    } catch (error) {
      alert(t.imageFailed + ': ' + errorMessage(error));
    } finally {
      insertingRef.current = false;
      setInserting(false);
    }
  }, [applyEdit, t]);

  const importMarkdown = useCallback(async () => {
    try {
      const text = await openMarkdownFile();
      if (text === null) return;
      setMarkdown(await migrateInlineImagesReusing(text));
    } catch (error) {
      alert(t.importFailed + ': ' + errorMessage(error));
    }
  }, [setMarkdown, t]);

  const exportMarkdown = useCallback(async () => {
    try {
      const resolved = await resolveImageRefs(markdownRef.current);
      if (await exportMarkdownFile(resolved)) alert(t.exported);
    } catch (error) {
      alert(t.exportFailed + ': ' + errorMessage(error));
    }
  }, [t]);

  const report = preview.report;
  const { outcome, settle } = preview;

  // Copy and download take the article of the newest editor text: a render still pending runs
  // first, and while the newest render has failed they say why instead of using an older one.
  const currentArticle = useCallback(
    async (failureText: string): Promise<string | null> => {
      const settled = await settle();
      if (!settled) return null;
      if (settled.report) return settled.report.html;
      showToast(failureText + ': ' + (settled.failure ?? ''), true);
      return null;
    },
    [settle, showToast],
  );

  const copyArticleToWechat = useCallback(async () => {
    if (!outcome()) return;
    showToast(t.copying);
    const html = await currentArticle(t.copyFailed);
    if (html === null) return;
    try {
      await copyArticleHtml(html);
      showToast(t.copied);
    } catch (error) {
      showToast(t.copyFailed + ': ' + errorMessage(error), true);
    }
  }, [outcome, currentArticle, showToast, t]);

  const exportArticleHtml = useCallback(async () => {
    if (!outcome()) return;
    const html = await currentArticle(t.exportFailed);
    if (html === null) return;
    showToast(t.chooseLocation);
    try {
      const saved = await exportHtmlFile(htmlFileText(html));
      showToast(saved ? t.htmlExported : t.exportCanceled);
    } catch (error) {
      showToast(t.exportFailed + ': ' + errorMessage(error), true);
    }
  }, [outcome, currentArticle, showToast, t]);

  const resetArticle = useCallback(() => {
    resetArticleText();
    setMarkdown(SAMPLE_ARTICLE);
    ai.resetAi();
    setResetOpen(false);
  }, [ai, setMarkdown]);

  const startEditorResize = useCallback(
    (event: ReactMouseEvent) => {
      event.preventDefault();
      dragStart.current = { x: event.clientX, width: shownWidth };
      const body = document.body;
      const saved = { cursor: body.style.cursor, userSelect: body.style.userSelect };
      body.style.cursor = 'col-resize';
      body.style.userSelect = 'none';
      const overlay = document.createElement('div');
      overlay.setAttribute('style', 'position:fixed;inset:0;z-index:2147483647;cursor:col-resize;background:transparent;');
      const onMove = (e: MouseEvent) => {
        const start = dragStart.current;
        const root = rootRef.current;
        if (!start || !root) return;
        setEditorWidth(draggedEditorWidth(start.width, start.x, e.clientX, root.clientWidth, previewOpen));
      };
      const onUp = () => {
        body.style.cursor = saved.cursor;
        body.style.userSelect = saved.userSelect;
        overlay.removeEventListener('mousemove', onMove);
        overlay.removeEventListener('mouseup', onUp);
        overlay.remove();
        dragStart.current = null;
      };
      overlay.addEventListener('mousemove', onMove);
      overlay.addEventListener('mouseup', onUp);
      body.appendChild(overlay);
    },
    [shownWidth, previewOpen],
  );

  const expandPreview = useCallback(() => {
    const rootWidth = rootRef.current?.clientWidth ?? 0;
    setEditorWidth((w) => expandedEditorWidth(w, rootWidth));
    setPreviewOpen(true);
  }, []);

  let tabBody;
  if (activeTab === 'markdown') {
    tabBody = (
      <MarkdownTab
        t={t}
        markdown={markdown}
        onChange={onEditorChange}
        history={historyKeys}
        textareaRef={textareaRef}
        inserting={inserting}
        actions={{
          save: saveMarkdownDraft,
          importMarkdown: () => void importMarkdown(),
          exportMarkdown: () => void exportMarkdown(),
          insertLocalImage: () => void insertLocalImage(),
          wrapSelection: (prefix, suffix, placeholder) =>
            withSelection((text, s, e) => editing.wrapSelection(text, s, e, prefix, suffix, placeholder)),
          applyLineFormat: (kind) => withSelection((text, s, e) => editing.applyLineFormat(text, s, e, kind)),
          insertRule: () => withSelection(editing.insertRule),
        }}
      />
    );
  } else if (activeTab === 'theme') {
    tabBody = <ThemeTab theme={theme} t={t} lang={lang} />;
  } else if (activeTab === 'keyword') {
    tabBody = <KeywordTab ai={ai} theme={theme} t={t} lang={lang} />;
  } else if (activeTab === 'author') {
    tabBody = (
      <>
        <SectionLabel>{t.author}</SectionLabel>
        <input type="text" value={author} placeholder={t.authorName} onChange={(e) => setAuthor(e.target.value)} style={INPUT_STYLE} />
        <input type="text" value={bio} placeholder={t.bio} onChange={(e) => setBio(e.target.value)} style={INPUT_STYLE} />
      </>
    );
  } else {
    tabBody = (
      <>
        <SectionLabel>{t.options}</SectionLabel>
        <CheckboxField label={t.fullwidth} checked={fullwidthPunct} onChange={setFullwidthPunct} />
        <CheckboxField label={t.numbering} checked={autoNumber} onChange={setAutoNumber} />
        <CheckboxField label={t.toc} checked={toc} onChange={setToc} />
      </>
    );
  }

  // While the preview is collapsed the editor takes the freed width; the split is kept for when
  // it opens again.
  const editorSize = previewOpen ? { width: shownWidth, flexShrink: 0, flexGrow: 0 } : { flex: '1 1 0', minWidth: MIN_EDITOR_WIDTH };

  return (
    <div ref={rootRef} data-screen="gzh" style={{ height: '100%', display: 'flex' }}>
      <div
        data-testid="article-editor-column"
        style={{
          ...editorSize,
          borderRight: '1px solid var(--border)',
          display: 'flex',
          flexDirection: 'column',
          minHeight: 0,
        }}
      >
        <div style={{ display: 'flex', background: 'var(--bg-secondary)', borderBottom: '1px solid var(--border)', flexShrink: 0 }}>
          {TAB_ORDER.map((tab, i) => {
            const active = tab === activeTab;
            return (
              <button
                key={tab}
                type="button"
                data-tab={tab}
                title={t.tabs[i]}
                onClick={() => setActiveTab(tab)}
                style={{
                  ...ONE_LINE,
                  flex: '1 1 0',
                  fontSize: 13,
                  padding: '10px 2px',
                  background: 'none',
                  border: 'none',
                  borderBottom: '2px solid ' + (active ? 'var(--accent)' : 'transparent'),
                  fontWeight: active ? 600 : 400,
                  color: active ? 'var(--accent)' : 'var(--text-muted)',
                  transition: 'all 0.2s',
                  cursor: 'pointer',
                }}
              >
                {t.tabs[i]}
              </button>
            );
          })}
        </div>
        {/* Keyed by the tab, so that every tab opens at its top. */}
        <div
          key={activeTab}
          data-testid="article-tab-body"
          style={{ flex: 1, minHeight: 0, overflowY: 'auto', padding: 12, display: 'flex', flexDirection: 'column', gap: 8 }}
        >
          {tabBody}
        </div>
      </div>
      {previewOpen && (
        <div title={t.resize} onMouseDown={startEditorResize} style={{ width: 4, flexShrink: 0, background: 'transparent', cursor: 'col-resize' }} />
      )}
      {previewOpen ? (
        <PreviewColumn
          t={t}
          report={report}
          failure={preview.failure}
          previewPage={preview.previewPage}
          rendering={preview.rendering}
          toast={toastState}
          onCopy={() => void copyArticleToWechat()}
          onDownloadHtml={() => void exportArticleHtml()}
          onReset={() => setResetOpen(true)}
          onCollapse={() => setPreviewOpen(false)}
        />
      ) : (
        <CollapsedPreviewButton t={t} onExpand={expandPreview} />
      )}
      {resetOpen && <ResetDialog lang={lang} onCancel={() => setResetOpen(false)} onConfirm={resetArticle} />}
    </div>
  );
}
