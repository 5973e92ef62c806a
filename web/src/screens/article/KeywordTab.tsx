// The titles-and-tags tab: AI titles, keyword annotation and its style, tag extraction.
import type { CSSProperties } from 'react';
import { AiUsageMark } from '../../services/components/AiUsageMark';
import type { ProviderId } from '../../services/llm/types';
import type { ModelGroup } from './modelGroups';
import { BUTTON_STYLE, INPUT_STYLE, SectionLabel } from './controls';
import type { ArticleTexts } from './texts';
import { AnnotationStyleControls } from './ThemeTab';
import type { ArticleThemeState } from './useArticleTheme';
import type { ArticleAiState } from './useArticleAi';

const HELP_STYLE: CSSProperties = { fontSize: 11, color: 'var(--text-muted)', lineHeight: 1.5 };

function AiButton({ busy, idle, running, onClick, lang, title }: { busy: boolean; idle: string; running: string; onClick: () => void; lang: string; title?: string }) {
  return (
    <button
      type="button"
      className="ai-action-button"
      title={title}
      disabled={busy}
      onClick={onClick}
      style={{ ...BUTTON_STYLE, whiteSpace: 'nowrap', opacity: busy ? 0.5 : 1, cursor: busy ? 'default' : 'pointer' }}
    >
      <AiUsageMark lang={lang} />
      {busy ? running : idle}
    </button>
  );
}

export function KeywordModeRadio({ label, selected, onChange }: { label: string; selected: boolean; onChange: () => void }) {
  return (
    <label style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 13, cursor: 'pointer' }}>
      <input type="radio" name="keyword-mode" checked={selected} onChange={onChange} />
      {label}
    </label>
  );
}

export function ModelPickerDialog({
  groups,
  provider,
  model,
  onSelect,
  onClose,
  lang,
}: {
  groups: ModelGroup[];
  provider: ProviderId | null;
  model: string;
  onSelect: (provider: ProviderId, model: string) => void;
  onClose: () => void;
  lang: string;
}) {
  const zh = lang === 'zh';
  return (
    <div
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 1100,
        background: 'rgba(0,0,0,0.5)',
        padding: 20,
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        style={{
          width: 440,
          maxWidth: '100%',
          maxHeight: '70vh',
          display: 'flex',
          flexDirection: 'column',
          background: 'var(--bg-primary)',
          border: '1px solid var(--border)',
          borderRadius: 8,
          overflow: 'hidden',
        }}
      >
        <div style={{ display: 'flex', alignItems: 'center', padding: '10px 12px', borderBottom: '1px solid var(--border)' }}>
          <span style={{ flex: 1, fontSize: 14, fontWeight: 600 }}>{zh ? '选择 AI 标注模型' : 'Choose AI annotation model'}</span>
          <button
            type="button"
            title={zh ? '关闭' : 'Close'}
            aria-label={zh ? '关闭' : 'Close'}
            onClick={onClose}
            style={{ border: 'none', background: 'none', color: 'var(--text-secondary)', fontSize: 18, cursor: 'pointer' }}
          >
            ×
          </button>
        </div>
        <div style={{ overflowY: 'auto', padding: 12, display: 'flex', flexDirection: 'column', gap: 10 }}>
          {groups.length === 0 ? (
            <div style={{ fontSize: 13, color: 'var(--text-muted)' }}>
              {zh ? '暂无可用模型，请先在设置中完成模型配置' : 'No models available. Configure one in Settings first.'}
            </div>
          ) : (
            groups.map((group) => (
              <div key={group.provider} style={{ display: 'flex', flexDirection: 'column', gap: 6 }}>
                <div style={{ fontSize: 11, fontWeight: 700, color: 'var(--text-muted)', textTransform: 'uppercase' }}>{group.provider.toUpperCase()}</div>
                {group.models.map((m) => {
                  const current = group.provider === provider && m === model;
                  return (
                    <button
                      key={m}
                      type="button"
                      onClick={() => onSelect(group.provider, m)}
                      style={{
                        ...BUTTON_STYLE,
                        textAlign: 'left',
                        border: '1px solid ' + (current ? 'var(--accent)' : 'var(--border)'),
                        background: current ? 'color-mix(in srgb, var(--accent) 12%, transparent)' : 'var(--bg-secondary)',
                      }}
                    >
                      {m}
                    </button>
                  );
                })}
              </div>
            ))
          )}
        </div>
      </div>
    </div>
  );
}

export function KeywordTab({ ai, theme, t, lang }: { ai: ArticleAiState; theme: ArticleThemeState; t: ArticleTexts; lang: string }) {
  const chooseButton = (
    <button type="button" onClick={() => ai.setPickerOpen(true)} style={{ ...BUTTON_STYLE, whiteSpace: 'nowrap' }}>
      {t.chooseModel}
    </button>
  );
  const modelLabel = ai.choice.provider ? ai.choice.provider + ' / ' + ai.choice.model : '';
  const aiMode = ai.keywordMode === 'ai';
  return (
    <>
      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, paddingBottom: 12, borderBottom: '1px solid var(--border)' }}>
        <SectionLabel>{t.aiTitle}</SectionLabel>
        <div style={HELP_STYLE}>{t.titleHelp}</div>
        <div style={{ display: 'flex', flexWrap: 'wrap', alignItems: 'center', gap: 6, minWidth: 0 }}>
          <AiButton busy={ai.generatingTitles} idle={t.generateTitles} running={t.generatingTitles} onClick={() => void ai.suggestTitlesWithAi()} lang={lang} />
          {chooseButton}
          <span
            title={modelLabel}
            style={{ fontSize: 11, color: 'var(--text-muted)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap', minWidth: 0 }}
          >
            {ai.choice.model}
          </span>
        </div>
        {ai.titleSuggestions.map((s, i) => (
          <div
            key={i + s.title}
            style={{ border: '1px solid ' + (i === 0 ? 'var(--accent)' : 'var(--border)'), borderRadius: 6, padding: 8, display: 'flex', flexDirection: 'column', gap: 4 }}
          >
            <div style={{ display: 'flex', gap: 6, alignItems: 'baseline' }}>
              <span style={{ fontSize: 12, fontWeight: 700, flex: 1 }}>{s.title}</span>
              <span style={{ fontSize: 10, color: i === 0 ? 'var(--accent)' : 'var(--text-muted)', flexShrink: 0 }}>{i === 0 ? t.recommended : s.style}</span>
            </div>
            <div style={{ fontSize: 10, color: 'var(--text-muted)' }}>{s.reason}</div>
            <div>
              <button type="button" onClick={() => ai.applyTitle(s.title)} style={BUTTON_STYLE}>
                {t.applyTitle}
              </button>
            </div>
          </div>
        ))}
      </div>

      <SectionLabel>{t.keywordAnnotation}</SectionLabel>
      <KeywordModeRadio label={t.ruleAnnotation} selected={ai.keywordMode === 'rule'} onChange={() => ai.setKeywordMode('rule')} />
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, flexWrap: 'wrap' }}>
        <KeywordModeRadio label={t.aiAnnotation} selected={aiMode} onChange={() => ai.setKeywordMode('ai')} />
        {chooseButton}
        <AiButton
          busy={ai.annotating}
          idle={t.runAnnotation}
          running={t.annotating}
          onClick={() => void ai.annotateKeywordsWithAi()}
          lang={lang}
          title="根据文章内容执行 AI 关键词标注"
        />
      </div>

      <AnnotationStyleControls theme={theme} t={t} />

      <SectionLabel style={{ marginTop: 6 }}>{t.prompt}</SectionLabel>
      <textarea
        rows={3}
        value={ai.annotationPrompt}
        placeholder={t.promptPlaceholder}
        disabled={!aiMode}
        onChange={(e) => ai.setAnnotationPrompt(e.target.value)}
        style={{
          ...INPUT_STYLE,
          minHeight: 66,
          resize: 'vertical',
          fontFamily: 'inherit',
          opacity: aiMode ? 1 : 0.55,
          background: aiMode ? INPUT_STYLE.background : 'var(--border)',
        }}
      />
      <div style={{ textAlign: 'right', fontSize: 11, color: 'var(--text-muted)' }}>
        {t.currentModel}: {ai.choice.provider ? modelLabel : t.unconfigured}
      </div>

      {ai.annotationReply !== '' && (
        <div data-testid="annotation-result" style={{ fontSize: 12, padding: 8, borderRadius: 6, border: '1px solid var(--border)', background: 'var(--bg-secondary)' }}>
          {t.annotationResult}: {ai.aiKeywords.length > 0 ? ai.aiKeywords.join(lang === 'zh' ? '、' : ', ') : t.noMatches}
        </div>
      )}

      <div style={{ display: 'flex', flexDirection: 'column', gap: 8, paddingTop: 12, borderTop: '1px solid var(--border)' }}>
        <SectionLabel>{t.tagExtraction}</SectionLabel>
        <div style={HELP_STYLE}>{t.tagHelp}</div>
        <div style={{ display: 'flex', flexWrap: 'wrap', gap: 6 }}>
          <AiButton busy={ai.extractingTags} idle={t.extractTags} running={t.extracting} onClick={() => void ai.suggestTagsWithAi()} lang={lang} />
          {chooseButton}
        </div>
        <input type="text" value={ai.tagInput} placeholder={t.tagPlaceholder} onChange={(e) => ai.setTagInput(e.target.value)} style={INPUT_STYLE} />
        <div style={{ display: 'flex', gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
          <button type="button" onClick={ai.updateArticleEnd} style={BUTTON_STYLE}>
            {t.updateEnd}
          </button>
          <span style={{ fontSize: 12, color: 'var(--text-secondary)' }}>{ai.tags.map((tag) => '# ' + tag).join('\u3000')}</span>
        </div>
      </div>

      {ai.pickerOpen && (
        <ModelPickerDialog
          groups={ai.groups}
          provider={ai.choice.provider}
          model={ai.choice.model}
          onSelect={ai.pickModel}
          onClose={() => ai.setPickerOpen(false)}
          lang={lang}
        />
      )}
    </>
  );
}
