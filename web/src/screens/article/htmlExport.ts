// The downloaded article file: the rendered fragment as it is copied, declared UTF-8 so that a
// browser opening the file does not guess another encoding for its Chinese text.

export const HTML_CHARSET_DECLARATION = '<meta charset="utf-8">\n';

export function htmlFileText(fragment: string): string {
  return HTML_CHARSET_DECLARATION + fragment;
}
