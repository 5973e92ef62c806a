// The theme tab: gallery and the per-article override editor; and the annotation-style editor
// shown on the keyword tab.
import type { ThemeMeta } from '../../services/host/wireTypes';
import { DEFAULT_ANNOTATION_COLOR } from './annotationStyle';
import { BUTTON_STYLE, CheckboxField, ColorField, FontSizeField, HeadingSizeField, SectionLabel } from './controls';
import type { ArticleTexts } from './texts';
import { ArticleThemeGallery } from './ThemeGallery';
import type { ArticleThemeState } from './useArticleTheme';

const COLOR_FIELDS: { label: keyof ArticleTexts; field: keyof ThemeMeta }[] = [
  { label: 'primary', field: 'primary' },
  { label: 'lightBg', field: 'light_bg' },
  { label: 'lightTag', field: 'light_tag' },
  { label: 'darkText', field: 'dark_text' },
  { label: 'titleColor', field: 'title_color' },
  { label: 'bodyColor', field: 'body_color' },
  { label: 'ruleColor', field: 'rule_color' },
];

type NumberField = { [K in keyof ThemeMeta]: ThemeMeta[K] extends number ? K : never }[keyof ThemeMeta];

const HEADING_FIELDS: { label: string; size: NumberField; weight: NumberField; sizes: number[] }[] = [
  { label: '一级标题', size: 'h1_font_size', weight: 'h1_font_weight', sizes: [20, 22, 26] },
  { label: '二级标题', size: 'h2_font_size', weight: 'h2_font_weight', sizes: [17, 19, 22] },
  { label: '三级标题', size: 'h3_font_size', weight: 'h3_font_weight', sizes: [14, 16, 18] },
];

const BODY_FIELDS: { label: string; field: NumberField }[] = [
  { label: '正文', field: 'body_font_size' },
  { label: '列表', field: 'list_font_size' },
  { label: '引用', field: 'quote_font_size' },
  { label: '提示块', field: 'tip_font_size' },
];

export function ThemeTab({ theme, t, lang }: { theme: ArticleThemeState; t: ArticleTexts; lang: string }) {
  const detail = theme.themeDetail;
  return (
    <>
      <SectionLabel>{t.theme}</SectionLabel>
      <ArticleThemeGallery themes={theme.themes} details={theme.details} selectedId={theme.selectedId} onSelect={theme.setSelectedId} lang={lang} />
      {detail && (
        <>
          <SectionLabel style={{ marginTop: 6 }}>{t.colors}</SectionLabel>
          {COLOR_FIELDS.map(({ label, field }) => (
            <ColorField
              key={field}
              label={t[label] as string}
              value={String(detail[field])}
              onChange={(value) => theme.updateThemeDetail({ [field]: value })}
            />
          ))}
          <SectionLabel style={{ marginTop: 6 }}>{t.titleLayout}</SectionLabel>
          {HEADING_FIELDS.map((f) => (
            <HeadingSizeField
              key={f.size}
              label={f.label}
              size={detail[f.size]}
              weight={detail[f.weight]}
              sizes={f.sizes}
              onSize={(n) => theme.updateThemeDetail({ [f.size]: n })}
              onWeight={(n) => theme.updateThemeDetail({ [f.weight]: n })}
            />
          ))}
          <SectionLabel style={{ marginTop: 6 }}>{t.bodyLayout}</SectionLabel>
          {BODY_FIELDS.map((f) => (
            <FontSizeField key={f.field} label={f.label} value={detail[f.field]} onChange={(n) => theme.updateThemeDetail({ [f.field]: n })} />
          ))}
          <CheckboxField label="极简风格" checked={detail.minimal} onChange={(minimal) => theme.updateThemeDetail({ minimal })} />
          <div>
            <button type="button" onClick={theme.resetThemeDetail} style={BUTTON_STYLE}>
              {t.reset}
            </button>
          </div>
        </>
      )}
    </>
  );
}

export function AnnotationStyleControls({ theme, t }: { theme: ArticleThemeState; t: ArticleTexts }) {
  const style = theme.annotationStyle;
  return (
    <>
      <SectionLabel style={{ marginTop: 6 }}>{t.annotationStyle}</SectionLabel>
      <div style={{ display: 'flex', gap: 12 }}>
        <CheckboxField label={t.underline} checked={style.underline} onChange={(underline) => theme.setAnnotationStyle({ underline })} />
        <CheckboxField label={t.bold} checked={style.bold} onChange={(bold) => theme.setAnnotationStyle({ bold })} />
      </div>
      <div style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
        <div style={{ flex: 1, minWidth: 0 }}>
          <ColorField label={t.accent} value={style.color} onChange={(color) => theme.setAnnotationStyle({ color })} />
        </div>
        <button
          type="button"
          title="恢复默认强调色"
          onClick={() => theme.setAnnotationStyle({ color: DEFAULT_ANNOTATION_COLOR })}
          style={BUTTON_STYLE}
        >
          {t.reset}
        </button>
      </div>
    </>
  );
}
