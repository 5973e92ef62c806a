// CSS animations moved on by the sky's own clock instead of the display's. Every running CSS
// animation has the compositor redraw the window at the display's rate; where drawing is slow,
// that costs as much as the sky itself. Held here, they advance only when the sky draws, so
// the window is redrawn once per drawing of the sky.

/** What is used of a Web Animations `Animation`: enough to fake one in a test. */
export interface SteppedAnimation {
  readonly playState: string;
  currentTime: number | string | null | object;
  pause(): void;
  play(): void;
  readonly animationName?: string;
  readonly effect: {
    readonly target?: Element | null;
    readonly pseudoElement?: string | null;
    getComputedTiming(): { endTime?: number | string | object };
  } | null;
}

/** Whether the page's own style holds this animation still (a paused play state under the pointer). */
export type StyleHolds = (animation: SteppedAnimation) => boolean;

const millis = (value: unknown, otherwise: number): number => (typeof value === 'number' && !Number.isNaN(value) ? value : otherwise);

/**
 * Holds the CSS animations under a root and advances them by the steps given. Transitions are
 * left to run: they are short and start under the pointer. `onEnded` hears of an animation that
 * reached its end on a step (the element's own `animationend` need not fire for a held one).
 */
export function animationStepper(
  animations: () => readonly SteppedAnimation[],
  styleHolds: StyleHolds,
  onEnded: (animation: SteppedAnimation) => void,
) {
  let held = new Set<SteppedAnimation>();
  return {
    /** Moves every held animation on by `ms`; one seen for the first time is held where it is. */
    step(ms: number) {
      const seen = new Set<SteppedAnimation>();
      for (const animation of animations()) {
        if (typeof animation.animationName !== 'string') continue;
        seen.add(animation);
        if (!held.has(animation)) {
          if (animation.playState === 'running') animation.pause();
          continue;
        }
        if (ms <= 0 || styleHolds(animation)) continue;
        const end = millis(animation.effect?.getComputedTiming().endTime, Infinity);
        const before = millis(animation.currentTime, 0);
        const after = Math.min(before + ms, end);
        if (after === before) continue;
        animation.currentTime = after;
        if (after >= end) onEnded(animation);
      }
      // Animations of elements that are gone are forgotten.
      held = seen;
    },
    /** Gives every held animation back to the display's clock. */
    release() {
      for (const animation of held) if (animation.playState === 'paused') animation.play();
      held.clear();
    },
  };
}

/** The animations under `root`, itself included. */
export const animationsUnder = (root: Element) => (): readonly SteppedAnimation[] =>
  typeof root.getAnimations === 'function' ? (root.getAnimations({ subtree: true }) as unknown as SteppedAnimation[]) : [];

/** Whether the style of the animation's element pauses it (say `animation-play-state: paused` under the pointer). */
export const pausedByStyle: StyleHolds = (animation) => {
  const target = animation.effect?.target;
  if (!target) return false;
  const name = animation.animationName ?? '';
  const style = getComputedStyle(target, animation.effect?.pseudoElement ?? null);
  const names = style.animationName.split(',').map((s) => s.trim());
  const states = style.animationPlayState.split(',').map((s) => s.trim());
  const at = names.indexOf(name);
  const state = at >= 0 ? states[at % states.length] : states[0];
  return state === 'paused';
};
