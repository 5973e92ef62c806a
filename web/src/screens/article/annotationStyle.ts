// The look of emphasised keywords, read from and written to a theme's underline_css.
import type { ThemeMeta } from '../../services/host/wireTypes';

export interface AnnotationStyle {
  underline: boolean;
  color: string;
  bold: boolean;
}

export const DEFAULT_ANNOTATION_COLOR = '#A7F3D0';

export const DEFAULT_ANNOTATION_STYLE: AnnotationStyle = { underline: true, color: DEFAULT_ANNOTATION_COLOR, bold: true };

export function annotationStyleFromTheme(theme: Pick<ThemeMeta, 'underline_css' | 'rule_color'>): AnnotationStyle {
  const css = theme.underline_css;
  const colorMatch = /(?:^|;)color:([^;]+)/.exec(css);
  const weightMatch = /font-weight:(\d+)/.exec(css);
  const weight = weightMatch ? Number(weightMatch[1]) : 400;
  return {
    color: colorMatch ? colorMatch[1].trim() : theme.rule_color,
    underline: css.includes('border-bottom:'),
    bold: weight >= 600,
  };
}

export function annotationStyleToCss(style: AnnotationStyle): string {
  const parts: string[] = [];
  if (style.underline) parts.push('border-bottom:2px solid ' + style.color);
  parts.push('color:' + style.color);
  parts.push('font-weight:' + (style.bold ? 700 : 400));
  return parts.join(';') + ';';
}
