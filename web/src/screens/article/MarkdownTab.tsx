// The Markdown tab: toolbar and the editor text area.
import { useEffect, useRef, type RefObject } from 'react';
import { BUTTON_STYLE, SELECT_STYLE, ToolbarButton } from './controls';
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

export function MarkdownTab({
  t,
  markdown,
  onChange,
  textareaRef,
  inserting,
  actions,
}: {
  t: ArticleTexts;
  markdown: string;
  /** The new text, and when the edit that made it began (a `performance.now()` time) where known. */
  onChange: (text: string, editBegan: number | null) => void;
  textareaRef: RefObject<HTMLTextAreaElement>;
  inserting: boolean;
  actions: MarkdownTabActions;
}) {
  // The browser announces an edit before it applies it, and applying one to a long text takes
  // a while before the change arrives; when the edit began (its key's press, where a key made
  // it, else its announcement) is handed on with the change. Key, announcement and change come
  // in one task, so what is noted belongs to that task only.
  const editBegan = useRef<number | null>(null);
  useEffect(() => {
    const area = textareaRef.current;
    if (!area) return;
    let keyAt: number | null = null;
    let forget: ReturnType<typeof setTimeout> | null = null;
    const forgetAfterThisTask = () => {
      if (forget !== null) return;
      forget = setTimeout(() => {
        forget = null;
        keyAt = null;
        editBegan.current = null;
      }, 0);
    };
    const onKeyDown = () => {
      keyAt = performance.now();
      forgetAfterThisTask();
    };
    const onBeforeInput = () => {
      editBegan.current = keyAt ?? performance.now();
      forgetAfterThisTask();
    };
    area.addEventListener('keydown', onKeyDown);
    area.addEventListener('beforeinput', onBeforeInput);
    return () => {
      area.removeEventListener('keydown', onKeyDown);
      area.removeEventListener('beforeinput', onBeforeInput);
      if (forget !== null) clearTimeout(forget);
      editBegan.current = null;
    };
  }, [textareaRef]);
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
          const began = editBegan.current;
          editBegan.current = null;
          onChange(e.target.value, began);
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
