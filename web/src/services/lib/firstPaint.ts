// Start-up work that the first frame does not need waits here until that frame is on screen.
//
// An animation-frame callback runs before its frame is painted, and the web view hands the
// frame to the window later still, so "two frames later" is not yet "on screen" on a busy
// machine. The page counts the first frame as shown once the document has loaded, two frames
// have passed, and frames then come at a steady pace again (the renderer has caught up), with
// an upper bound so that a machine that never settles still gets its work done.

/** A frame interval at or under this counts as steady. */
export const STEADY_FRAME_MS = 50;
/** Steady intervals in a row that count as "caught up". */
export const STEADY_FRAMES = 2;
/** Whatever the pace, the work starts this long after the document loaded. */
export const SETTLE_LIMIT_MS = 3000;

export const FIRST_FRAME_MARK = 'quorvel:first-frame-settled';

type Clock = () => number;
type FrameRequest = (cb: (now: number) => void) => unknown;

/**
 * Resolves once frames have come at a steady pace `STEADY_FRAMES` times in a row after the
 * first two, or after `limitMs`. Takes its clock and frame source so tests can drive it.
 */
export function waitForSteadyFrames(requestFrame: FrameRequest, now: Clock, limitMs = SETTLE_LIMIT_MS): Promise<void> {
  return new Promise((resolve) => {
    const started = now();
    let frames = 0;
    let steady = 0;
    let last = 0;
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      resolve();
    };
    const timer = setTimeout(finish, limitMs);
    const tick = (t: number) => {
      if (done) return;
      frames += 1;
      if (frames > 2) {
        steady = t - last <= STEADY_FRAME_MS ? steady + 1 : 0;
        if (steady >= STEADY_FRAMES || now() - started >= limitMs) {
          clearTimeout(timer);
          finish();
          return;
        }
      }
      last = t;
      requestFrame(tick);
    };
    requestFrame(tick);
  });
}

let settled: Promise<void> | null = null;

function documentLoaded(): Promise<void> {
  if (typeof document === 'undefined' || document.readyState === 'complete') return Promise.resolve();
  return new Promise((resolve) => window.addEventListener('load', () => resolve(), { once: true }));
}

/** Resolves (once per page) when the first frame is on screen; see above. */
export function firstFrameShown(): Promise<void> {
  if (settled) return settled;
  if (typeof window === 'undefined' || typeof requestAnimationFrame !== 'function') {
    settled = Promise.resolve();
    return settled;
  }
  settled = documentLoaded()
    .then(() => waitForSteadyFrames((cb) => requestAnimationFrame(cb), () => performance.now()))
    .then(() => {
      try {
        performance.mark(FIRST_FRAME_MARK);
      } catch {
        // marks are a measuring aid only
      }
    });
  return settled;
}

/** Runs `work` after the first frame is on screen; `cancel` drops it if it has not run yet. */
export function afterFirstFrame(work: () => void): () => void {
  let live = true;
  void firstFrameShown().then(() => {
    if (live) work();
  });
  return () => {
    live = false;
  };
}

/** A named point of the start-up for the profile (`performance.getEntriesByType('mark')`). */
export function startupMark(name: string): void {
  try {
    performance.mark('quorvel:' + name);
  } catch {
    // marks are a measuring aid only
  }
}
