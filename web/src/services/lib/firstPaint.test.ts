import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SETTLE_LIMIT_MS, STEADY_FRAME_MS, waitForSteadyFrames } from './firstPaint';

/** A frame source driven by hand: `frame(at)` runs the callbacks queued so far at time `at`. */
function frames() {
  let queued: ((now: number) => void)[] = [];
  let clock = 0;
  return {
    request: (cb: (now: number) => void) => queued.push(cb),
    now: () => clock,
    frame(at: number) {
      clock = at;
      const run = queued;
      queued = [];
      run.forEach((cb) => cb(at));
    },
  };
}

async function settledAfter(source: ReturnType<typeof frames>, times: number[]): Promise<number | null> {
  let done = false;
  const waiting = waitForSteadyFrames(source.request, source.now).then(() => {
    done = true;
  });
  for (const [i, t] of times.entries()) {
    source.frame(t);
    await Promise.resolve();
    await Promise.resolve();
    if (done) return i + 1;
  }
  void waiting;
  return null;
}

describe('waitForSteadyFrames', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    // the first two frames never count; then two steady intervals in a row
    ['steady from the start', [0, 16, 33, 50], 4],
    // a slow frame resets the count
    ['a slow frame in between', [0, 16, 33, 33 + STEADY_FRAME_MS + 1, 100, 116, 133], 6],
    ['slow frames only', [0, 400, 800, 1200, 1600, 2000], null],
  ])('%s', async (_name, times, expected) => {
    expect(await settledAfter(frames(), times)).toBe(expected);
  });

  it('gives up waiting after the limit, even with no frames at all', async () => {
    const source = frames();
    let done = false;
    void waitForSteadyFrames(source.request, source.now).then(() => {
      done = true;
    });
    await vi.advanceTimersByTimeAsync(SETTLE_LIMIT_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });

  it('ends on a late frame once the limit has passed on the clock', async () => {
    const source = frames();
    expect(await settledAfter(source, [0, 500, 1000, SETTLE_LIMIT_MS + 10])).toBe(4);
  });
});
