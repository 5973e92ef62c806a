// A whole-card composition that replaces a style's own one.
import type { ComponentType } from 'react';
import type { VisualLayoutId } from '../vocabulary';
import type { CompositionProps } from './cardCss';
import { BrutalistLayout } from './BrutalistLayout';
import { ManifestoLayout } from './ManifestoLayout';
import { NumbersLayout } from './NumbersLayout';
import { SplitLayout } from './SplitLayout';

export type VisualLayoutMode = Exclude<VisualLayoutId, 'default'>;

const LAYOUTS: Record<VisualLayoutMode, ComponentType<CompositionProps>> = {
  numbers: NumbersLayout,
  quote: ManifestoLayout,
  chips: SplitLayout,
  contrast: BrutalistLayout,
};

export const isVisualLayoutMode = (id: string): id is VisualLayoutMode => Object.hasOwn(LAYOUTS, id);

export interface VisualLayoutCardProps extends CompositionProps {
  mode: VisualLayoutMode;
}

export function VisualLayoutCard({ mode, ...props }: VisualLayoutCardProps) {
  const Layout = LAYOUTS[mode] ?? NumbersLayout;
  return <Layout {...props} />;
}
