// A card's text: the chosen visual layout, or else the style's own composition.
import type { ComponentType } from 'react';
import type { CardCopy, CardPalette, CardStyleId } from '../vocabulary';
import type { CompositionProps } from './cardCss';
import { BauhausBody } from './BauhausBody';
import { ChineseBody } from './ChineseBody';
import { CyberBody } from './CyberBody';
import { EditorialBody } from './EditorialBody';
import { ImpressionistBody } from './ImpressionistBody';
import { SwissBody } from './SwissBody';
import { VisualLayoutCard, isVisualLayoutMode } from './VisualLayoutCard';
import { WabiBody } from './WabiBody';

const COMPOSITIONS: Record<CardStyleId, ComponentType<CompositionProps>> = {
  editorial: EditorialBody,
  swiss: SwissBody,
  chinese: ChineseBody,
  bauhaus: BauhausBody,
  wabi: WabiBody,
  cyber: CyberBody,
  impressionist: ImpressionistBody,
};

/**
 * Whether a card with this visual layout shows its style's own composition (and with it the
 * style's decorations). "default" does; so does an id that names no layout, for example one
 * from a preset file written by a newer version.
 */
export const showsStyleComposition = (emphasisMode: string): boolean => !isVisualLayoutMode(emphasisMode);

export interface CardStyleBodyProps {
  style: string;
  copy: CardCopy;
  palette: CardPalette;
  titleFont?: number;
  bodyFont?: number;
  emphasisMode: string;
}

export function CardStyleBody({ style, copy, palette, titleFont = 64, bodyFont = 28, emphasisMode }: CardStyleBodyProps) {
  const props = { copy, palette, titleFont, bodyFont };
  if (isVisualLayoutMode(emphasisMode)) return <VisualLayoutCard mode={emphasisMode} {...props} />;
  const Composition = (Object.hasOwn(COMPOSITIONS, style) && COMPOSITIONS[style as CardStyleId]) || EditorialBody;
  return <Composition {...props} />;
}
