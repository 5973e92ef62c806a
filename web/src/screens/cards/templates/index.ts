export { CardStyleBody, showsStyleComposition, type CardStyleBodyProps } from './CardStyleBody';
export { CardDecorations } from './CardDecorations';
export { VisualLayoutCard, isVisualLayoutMode, type VisualLayoutCardProps, type VisualLayoutMode } from './VisualLayoutCard';
export { extractNumbers } from './extractNumbers';
