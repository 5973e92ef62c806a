// The Markdown tab: toolbar and the editor text area.
import { useEffect, useRef, type RefObject } from 'react';
import { BUTTON_STYLE, SELECT_STYLE, ToolbarButton } from './controls';
import { historyKey, type Selection } from './editHistory';
import type { LineFormat } from './editing';
import type { ArticleTexts } from './texts';

export interface MarkdownTabActions {
  save: () => void;
  importMarkdown: () => void;
  exportMarkdown: () => void;
  insertLocalImage: () => void;
  wrapSelection: (prefix: string, suffix: string, placeholder: string) => void;
  applyLineFormat: (kind: LineFormat) => void;
  insertRule: () => void;
}

const WRAPS = {
  bold: ['**', '**', '粗体文字'],
  italic: ['*', '*', '斜体文字'],
  strike: ['~~', '~~', '删除文字'],
  code: ['`', '`', '代码'],
  link: ['[', '](https://)', '链接文字'],
} as const;

/** One change of the editor's text, as the browser made it. */
export interface EditorChange {
  /** When the edit began (a `performance.now()` time), where known. */
  began: number | null;
  /** The edit's time for the undo history: its key's own time stamp where a key made it. */
  time: number;
  /** The browser's input type; null where none was announced. */
  input: string | null;
  /** The selection before the edit (null where unknown) and after it. */
  selectionBefore: Selection | null;
  selectionAfter: Selection;
  /** Which input method composition the edit belongs to, if any. */
  composition?: number;
}

/** The editor's undo and redo, and the end of a run of typing (the editor lost the focus). */
export interface EditorHistoryKeys {
  undo: (began: number) => void;
  redo: (began: number) => void;
  endRun: () => void;
}

export function MarkdownTab({
  t,
  markdown,
  onChange,
  history,
  textareaRef,
  inserting,
  actions,
}: {
  t: ArticleTexts;
  markdown: string;
  /** The new text, and how the browser made it. */
  onChange: (text: string, change: EditorChange) => void;
  history: EditorHistoryKeys;
  textareaRef: RefObject<HTMLTextAreaElement>;
  inserting: boolean;
  actions: MarkdownTabActions;
}) {
  // The browser announces an edit before it applies it, and applying one to a long text takes
  // a while before the change arrives; when the edit began (its key's press, where a key made
  // it, else its announcement), its kind and the selection it started from are handed on with
  // the change. Key, announcement and change come in one task, so what is noted belongs to that
  // task only.
  const announced = useRef<Omit<EditorChange, 'selectionAfter' | 'composition'> | null>(null);
  const composition = useRef<number | undefined>(undefined);
  const { undo, redo, endRun } = history;
  useEffect(() => {
    const area = textareaRef.current;
    if (!area) return;
    let keyAt: number | null = null;
    let keyTime: number | null = null;
    let forget: ReturnType<typeof setTimeout> | null = null;
    let compositions = 0;
    const forgetAfterThisTask = () => {
      if (forget !== null) return;
      forget = setTimeout(() => {
        forget = null;
        keyAt = null;
        keyTime = null;
        announced.current = null;
      }, 0);
    };
    const onKeyDown = (e: KeyboardEvent) => {
      keyAt = performance.now();
      // The event's time stamp is the key's own time, not when the page got round to it.
      keyTime = e.timeStamp;
      forgetAfterThisTask();
      const key = historyKey(e);
      if (!key) return;
      // Handled here, the key does not reach the web view's own undo.
      e.preventDefault();
      if (key === 'undo') undo(keyAt);
      else redo(keyAt);
    };
    const onBeforeInput = (e: InputEvent) => {
      const now = performance.now();
      announced.current = {
        began: keyAt ?? now,
        time: keyTime ?? now,
        input: e.inputType,
        selectionBefore: [area.selectionStart, area.selectionEnd],
      };
      forgetAfterThisTask();
    };
    // A composition's commit may come just after its end, in the same task.
    const onCompositionStart = () => {
      compositions++;
      composition.current = compositions;
    };
    const onCompositionEnd = () => {
      const ended = compositions;
      setTimeout(() => {
        if (composition.current === ended) composition.current = undefined;
      }, 0);
    };
    area.addEventListener('keydown', onKeyDown);
    area.addEventListener('beforeinput', onBeforeInput);
    area.addEventListener('compositionstart', onCompositionStart);
    area.addEventListener('compositionend', onCompositionEnd);
    area.addEventListener('blur', endRun);
    return () => {
      area.removeEventListener('keydown', onKeyDown);
      area.removeEventListener('beforeinput', onBeforeInput);
      area.removeEventListener('compositionstart', onCompositionStart);
      area.removeEventListener('compositionend', onCompositionEnd);
      area.removeEventListener('blur', endRun);
      if (forget !== null) clearTimeout(forget);
      announced.current = null;
      composition.current = undefined;
    };
  }, [textareaRef, undo, redo, endRun]);
  const wrap = (key: keyof typeof WRAPS) => () => {
    const [prefix, suffix, placeholder] = WRAPS[key];
    actions.wrapSelection(prefix, suffix, placeholder);
  };
  return (
    <>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6, marginBottom: 10, alignItems: 'center' }}>
        <button type="button" onClick={actions.save} style={BUTTON_STYLE}>
          {t.save}
        </button>
        <button type="button" onClick={actions.importMarkdown} style={BUTTON_STYLE}>
          {t.import}
        </button>
        <button type="button" onClick={actions.exportMarkdown} style={BUTTON_STYLE}>
          {t.export}
        </button>
        <button type="button" onClick={actions.insertLocalImage} disabled={inserting} style={{ ...BUTTON_STYLE, opacity: inserting ? 0.5 : 1 }}>
          {inserting ? t.insertingImage : t.insertImage}
        </button>
        <span aria-hidden="true" style={{ width: 1, height: 24, background: 'var(--border)' }} />
        <select
          aria-label={t.format}
          value=""
          onChange={(e) => {
            const kind = e.target.value as LineFormat;
            e.target.value = '';
            if (kind) actions.applyLineFormat(kind);
          }}
          style={SELECT_STYLE}
        >
          <option value="" disabled>
            {t.format}
          </option>
          <option value="body">{t.body}</option>
          <option value="h1">{t.h1}</option>
          <option value="h2">{t.h2}</option>
          <option value="h3">{t.h3}</option>
        </select>
        <ToolbarButton label="B" title="粗体" onClick={wrap('bold')} />
        <ToolbarButton label="I" title="斜体" onClick={wrap('italic')} italic />
        <ToolbarButton label="S" title="删除线" onClick={wrap('strike')} strike />
        <ToolbarButton label="❯" title="引用" onClick={() => actions.applyLineFormat('quote')} />
        <ToolbarButton label="•" title="无序列表" onClick={() => actions.applyLineFormat('unordered')} />
        <ToolbarButton label="1." title="有序列表" onClick={() => actions.applyLineFormat('ordered')} />
        <ToolbarButton label="</>" title="行内代码" onClick={wrap('code')} />
        <ToolbarButton label="↗" title="链接" onClick={wrap('link')} />
        <ToolbarButton label="—" title="分隔线" onClick={actions.insertRule} />
      </div>
      <textarea
        ref={textareaRef}
        data-testid="markdown-editor"
        value={markdown}
        onChange={(e) => {
          const area = e.target;
          const now = performance.now();
          const seen = announced.current ?? { began: null, time: now, input: null, selectionBefore: null };
          announced.current = null;
          const inComposition = composition.current;
          onChange(area.value, {
            ...seen,
            // A composition's updates are not announced everywhere.
            input: seen.input ?? (inComposition !== undefined ? 'insertCompositionText' : null),
            selectionAfter: [area.selectionStart, area.selectionEnd],
            composition: inComposition,
          });
        }}
        spellCheck={false}
        style={{
          flex: 1,
          minHeight: 0,
          width: '100%',
          border: 'none',
          outline: 'none',
          resize: 'none',
          padding: 12,
          background: 'var(--bg-secondary)',
          color: 'var(--text-primary)',
          fontFamily: 'var(--font-mono)',
          fontSize: 13,
          lineHeight: 1.6,
        }}
      />
    </>
  );
}
