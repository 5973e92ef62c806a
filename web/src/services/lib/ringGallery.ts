// Geometry of a ring of choices drawn as a rotating 3D strip: the theme galleries of the article
// workspace and the card studio share it.

/** Position of the item with that id, or 0 when it is not among the items. */
export function selectedPosition(items: readonly { id: string }[], selectedId: string): number {
  const at = items.findIndex((item) => item.id === selectedId);
  return at < 0 ? 0 : at;
}

/** The index d steps away around the ring, or null with no items. */
export function steppedIndex(current: number, d: number, count: number): number | null {
  if (count === 0) return null;
  return (((current + d + count) % count) + count) % count;
}

/** Signed distance of position i from the current one, around the ring. */
export function ringOffset(i: number, current: number, count: number): number {
  let o = i - current;
  if (o > count / 2) o -= count;
  if (o < -count / 2) o += count;
  return o;
}

/** A wheel step: none for small movements, else +1 for a positive deltaY and -1 otherwise. */
export function wheelStep(deltaY: number): number {
  if (Math.abs(deltaY) < 10) return 0;
  return deltaY > 0 ? 1 : -1;
}

export interface RingPlacement {
  transform: string;
  zIndex: number;
  opacity: number;
  /** Items more than two steps away are hidden and ignore the pointer. */
  visible: boolean;
}

export function ringPlacement(offset: number, selected: boolean): RingPlacement {
  const h = Math.abs(offset);
  const visible = h <= 2;
  return {
    transform:
      'translateX(calc(-50% + ' + offset * 82 + 'px)) translateZ(' + -h * 75 + 'px) rotateY(' + offset * -38 + 'deg) scale(' +
      +(1 - h * 0.08).toFixed(4) + ')',
    zIndex: 10 - h,
    opacity: visible ? (selected ? 1 : 0.72) : 0,
    visible,
  };
}

/** Border and shadow of an item; `colour` is "#RRGGBB" (alpha digits are appended). */
export function ringFrame(selected: boolean, colour: string): { border: string; boxShadow: string } {
  return selected
    ? { border: '2px solid ' + colour, boxShadow: '0 16px 32px -12px ' + colour + '99, 0 0 0 3px ' + colour + '22' }
    : { border: '1px solid rgba(148,163,184,0.35)', boxShadow: '0 12px 24px -14px rgba(0,0,0,0.75)' };
}

export const RING_TRANSITION = 'transform 320ms cubic-bezier(.2,.8,.2,1), opacity 240ms, top 320ms, box-shadow 320ms';

/**
 * The style an item's button shares in both galleries, from its placement and frame; the
 * gallery adds its own top, height and background.
 */
export function ringItemStyle(place: RingPlacement, frame: { border: string; boxShadow: string }) {
  return {
    position: 'absolute',
    left: '50%',
    width: 126,
    padding: 0,
    borderRadius: 7,
    border: frame.border,
    boxShadow: frame.boxShadow,
    transform: place.transform,
    zIndex: place.zIndex,
    opacity: place.opacity,
    pointerEvents: place.visible ? 'auto' : 'none',
    cursor: 'pointer',
    overflow: 'hidden',
    transition: RING_TRANSITION,
  } as const;
}
