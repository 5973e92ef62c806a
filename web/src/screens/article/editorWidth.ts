// Widths of the editor column.

export const MIN_EDITOR_WIDTH = 320;
export const MAX_EDITOR_WIDTH = 1000;
export const SPLITTER_WIDTH = 4;
export const PREVIEW_MIN_WIDTH = 360;

export function initialEditorWidth(rootWidth: number): number {
  return Math.max(MIN_EDITOR_WIDTH, Math.floor((rootWidth - SPLITTER_WIDTH) / 2));
}

export function dragUpperLimit(rootWidth: number, previewOpen: boolean): number {
  return Math.max(MIN_EDITOR_WIDTH, Math.min(MAX_EDITOR_WIDTH, rootWidth - (previewOpen ? PREVIEW_MIN_WIDTH : 0) - SPLITTER_WIDTH));
}

export function draggedEditorWidth(startWidth: number, startX: number, x: number, rootWidth: number, previewOpen: boolean): number {
  const candidate = startWidth + (x - startX);
  return Math.min(dragUpperLimit(rootWidth, previewOpen), Math.max(MIN_EDITOR_WIDTH, candidate));
}

/** The editor width once the preview column opens again. */
export function expandedEditorWidth(editorWidth: number, rootWidth: number): number {
  return Math.min(editorWidth, dragUpperLimit(rootWidth, true));
}
