// A whole theme record as the host's get_theme_detail gives it (the green theme); tests name
// only the fields they look at.
import type { ThemeMeta } from '../services/host/wireTypes';

export const themeMeta = (patch: Partial<ThemeMeta> = {}): ThemeMeta => ({
  id: 'wexa-green',
  name: '翡翠',
  primary: '#059669',
  light_bg: '#ECFDF5',
  light_tag: '#A7F3D0',
  dark_text: '#065F46',
  title_color: '#065F46',
  h1_font_size: 22,
  h1_font_weight: 700,
  h2_font_size: 19,
  h2_font_weight: 700,
  h3_font_size: 16,
  h3_font_weight: 700,
  body_font_size: 15,
  list_font_size: 15,
  quote_font_size: 15,
  tip_font_size: 14,
  body_color: '#374151',
  rule_color: '#A7F3D0',
  underline_css: 'color:#A7F3D0;',
  minimal: false,
  ...patch,
});
