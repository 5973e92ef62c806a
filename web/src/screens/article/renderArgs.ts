// The render request built from the screen's state.
import type { GzhRenderArgs, ThemeMeta } from '../../services/host/wireTypes';

export type KeywordMode = 'rule' | 'ai';

export interface RenderInputs {
  markdown: string;
  themeId: string;
  keywordMode: KeywordMode;
  aiKeywords: string[];
  author: string;
  bio: string;
  fullwidthPunct: boolean;
  autoNumber: boolean;
  toc: boolean;
  overridden: boolean;
  themeDetail: ThemeMeta | null;
  previewTitle: string;
}

/** The 21 wire fields of a theme, in their order; nothing else of the record is sent. */
export function themeMetaFields(t: ThemeMeta): ThemeMeta {
  return {
    id: t.id,
    name: t.name,
    primary: t.primary,
    light_bg: t.light_bg,
    light_tag: t.light_tag,
    dark_text: t.dark_text,
    title_color: t.title_color,
    h1_font_size: t.h1_font_size,
    h1_font_weight: t.h1_font_weight,
    h2_font_size: t.h2_font_size,
    h2_font_weight: t.h2_font_weight,
    h3_font_size: t.h3_font_size,
    h3_font_weight: t.h3_font_weight,
    body_font_size: t.body_font_size,
    list_font_size: t.list_font_size,
    quote_font_size: t.quote_font_size,
    tip_font_size: t.tip_font_size,
    body_color: t.body_color,
    rule_color: t.rule_color,
    underline_css: t.underline_css,
    minimal: t.minimal,
  };
}

/** `resolvedMarkdown` is the editor text with its local images replaced by data URLs. */
export function buildRenderArgs(inputs: RenderInputs, resolvedMarkdown: string): GzhRenderArgs {
  const args: GzhRenderArgs = {
    markdown: resolvedMarkdown,
    theme_id: inputs.themeId,
    keyword_mode: inputs.keywordMode === 'ai' ? 'ai' : 'heuristic',
    author: inputs.author,
    bio: inputs.bio,
    fullwidth_punct: inputs.fullwidthPunct,
    auto_number: inputs.autoNumber,
    toc: inputs.toc,
    ai_keywords: inputs.aiKeywords,
  };
  if (inputs.overridden && inputs.themeDetail) args.theme_override = themeMetaFields(inputs.themeDetail);
  return args;
}
