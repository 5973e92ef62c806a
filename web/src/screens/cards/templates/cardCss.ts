// Small helpers shared by the card compositions. Every size is in canvas pixels.
import type { CSSProperties } from 'react';
import type { CardCopy, CardPalette } from '../vocabulary';

/** What every composition draws from: T is the title size, B the body size. */
export interface CompositionProps {
  copy: CardCopy;
  palette: CardPalette;
  titleFont: number;
  bodyFont: number;
}

/** A 1-based position written with two digits: 1 -> "01". */
export const twoDigits = (n: number): string => String(n).padStart(2, '0');

/**
 * A palette colour with two alpha digits appended. Palette colours are "#RRGGBB", so the result
 * is "#RRGGBBAA"; any other colour form gives an invalid value and the property has no effect.
 */
export const tint = (colour: string, alpha: string): string => colour + alpha;

/** Cuts a block after the given number of lines with an ellipsis. */
export const lineClamp = (lines: number): CSSProperties => ({
  display: '-webkit-box',
  WebkitBoxOrient: 'vertical',
  WebkitLineClamp: lines,
  overflow: 'hidden',
});

/** The first character (not UTF-16 unit) of a text, or "" for an empty one. */
export const firstCharacter = (text: string): string => {
  for (const ch of text) return ch;
  return '';
};

/** The part of a composition that fills the body box. */
export const FILL: CSSProperties = { height: '100%' };
