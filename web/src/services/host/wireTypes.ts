// Records that cross the command bridge (snake_case, as the host writes and reads them).

export interface ThemeMeta {
  id: string;
  name: string;
  primary: string;
  light_bg: string;
  light_tag: string;
  dark_text: string;
  title_color: string;
  h1_font_size: number;
  h1_font_weight: number;
  h2_font_size: number;
  h2_font_weight: number;
  h3_font_size: number;
  h3_font_weight: number;
  body_font_size: number;
  list_font_size: number;
  quote_font_size: number;
  tip_font_size: number;
  body_color: string;
  rule_color: string;
  underline_css: string;
  minimal: boolean;
}

export interface ThemeMetaList {
  id: string;
  name: string;
  primary: string;
}

export interface GzhRenderArgs {
  markdown: string;
  theme_id: string;
  keyword_mode: string;
  author: string;
  bio: string;
  fullwidth_punct: boolean;
  auto_number: boolean;
  toc: boolean;
  ai_keywords: string[];
  theme_override?: ThemeMeta | null;
}

export interface GzhReportDto {
  html: string;
  errors: string[];
  warnings: string[];
  leaf_count: number;
}

export interface LumoraPlanArgs {
  category: string;
  density: number;
  prefer_swiss: boolean;
  title: string;
}

export interface LumoraPlanResult {
  recipe_id: string;
  recipe_label: string;
  family: 'swiss' | 'editorial' | string;
  short_title: string;
}
