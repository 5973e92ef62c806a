// One pointer drag: `onMove` for each move until the pointer is released or the drag is
// cancelled, then `onEnd` once.
export function followPointer(onMove: (e: PointerEvent) => void, onEnd?: () => void): void {
  const end = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', end);
    window.removeEventListener('pointercancel', end);
    onEnd?.();
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', end);
  window.addEventListener('pointercancel', end);
}
