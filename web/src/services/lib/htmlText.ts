// Reading HTML the page did not write without bringing it to life.

/**
 * An HTML fragment parsed into a template's content. That content belongs to an inert
 * document: unlike a detached element's innerHTML, it loads no image and runs no event
 * handler or script, whatever the markup holds.
 */
export function parseHtmlInert(html: string): DocumentFragment {
  const template = document.createElement('template');
  template.innerHTML = html;
  return template.content;
}

/** The text content of an HTML fragment (the plain-text twin of copied markup). */
export function plainTextOfHtml(html: string): string {
  return parseHtmlInert(html).textContent ?? '';
}
