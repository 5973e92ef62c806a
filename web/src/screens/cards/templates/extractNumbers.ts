// Figures taken from a card's own text for the metric layouts.
import type { CardCopy } from '../vocabulary';

// ASCII digits only: full-width digits are not figures. One separator at most, so
// "1,234,567" gives "1,234" and "567".
const FIGURE = /[0-9]+(?:[.,][0-9]+)?%?/g;

/** Every distinct figure of the card's text, in order of first appearance. */
export function extractNumbers(copy: CardCopy): string[] {
  const text = [copy.title, copy.subtitle, ...copy.sections.flatMap((s) => [s.heading, s.body])].join(' ');
  const seen = new Set<string>();
  for (const match of text.matchAll(FIGURE)) seen.add(match[0]);
  return [...seen];
}
