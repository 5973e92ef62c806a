import { describe, expect, it } from 'vitest';
import { drawsSlowly, easeOver, framePacer, MAX_FRAME_STEP, namesSoftwareRenderer, parseColour, restingClock } from './skyPacing';

/** Feeds display frames at `times` (seconds) and gives the steps of those that draw. */
function run(minInterval: number, times: number[]) {
  const pacer = framePacer(minInterval);
  return times.map((t) => pacer.tick(t));
}

const frames60 = (n: number, from = 0) => Array.from({ length: n }, (_, i) => from + i / 60);

describe('framePacer', () => {
  it('draws every display frame when unpaced, each step its own clock step', () => {
    const steps = run(0, frames60(4));
    expect(steps.map((s) => s?.frames)).toEqual([1, 1, 1, 1]);
    expect(steps[0]?.dt).toBe(0);
    for (const s of steps.slice(1)) expect(s?.dt).toBeCloseTo(1 / 60, 9);
  });

  it('at 20 frames a second on a 60 Hz display, draws every third frame and moves as far as all of them', () => {
    const times = frames60(61);
    const steps = run(1 / 20, times);
    const drawn = steps.flatMap((s, i) => (s ? [i] : []));
    expect(drawn).toEqual(Array.from({ length: 21 }, (_, k) => k * 3));
    const moved = steps.reduce((sum, s) => sum + (s?.dt ?? 0), 0);
    // Nothing is lost: the drawings' steps add up to the whole second.
    expect(moved).toBeCloseTo(1, 9);
    expect(steps[3]).toEqual({ dt: expect.closeTo(3 / 60, 9), frames: 3 });
  });

  it('cuts each display frame on its own, so a slow frame moves as far as it would unpaced', () => {
    // Frames 0.2 s apart: unpaced, each moves MAX_FRAME_STEP; paced, two of them still move two steps.
    const times = [0, 0.2, 0.4, 0.6, 0.8];
    const unpaced = run(0, times).reduce((sum, s) => sum + (s?.dt ?? 0), 0);
    const paced = run(0.3, times).reduce((sum, s) => sum + (s?.dt ?? 0), 0);
    expect(unpaced).toBeCloseTo(4 * MAX_FRAME_STEP, 9);
    expect(paced).toBeCloseTo(4 * MAX_FRAME_STEP, 9);
  });

  it('after a restart (the page shown again), the next frame draws and moves nothing', () => {
    const pacer = framePacer(1 / 20);
    pacer.tick(0);
    pacer.tick(1 / 60);
    pacer.restart();
    expect(pacer.tick(600)).toEqual({ dt: 0, frames: 1 });
    expect(pacer.tick(600 + 1 / 60)).toBeNull();
  });

  it('treats a clock that goes back as no step, and goes on drawing', () => {
    const steps = run(1 / 20, [1, 0.5, 0.6]);
    expect(steps[1]).toEqual({ dt: 0, frames: 1 });
    expect(steps[2]).toEqual({ dt: expect.closeTo(MAX_FRAME_STEP, 9), frames: 1 });
  });
});

describe('restingClock', () => {
  it('runs with the time, stands still while resting and goes on from there on waking', () => {
    const clock = restingClock(100);
    expect(clock.elapsed(102.5)).toBeCloseTo(2.5, 9);
    clock.rest(103);
    expect(clock.resting()).toBe(true);
    expect(clock.elapsed(160)).toBeCloseTo(3, 9);
    clock.wake(160);
    expect(clock.resting()).toBe(false);
    expect(clock.elapsed(160)).toBeCloseTo(3, 9);
    expect(clock.elapsed(161)).toBeCloseTo(4, 9);
  });

  it('counts a rest from its first start, and a wake without a rest changes nothing', () => {
    const clock = restingClock(0);
    clock.wake(5);
    expect(clock.elapsed(5)).toBeCloseTo(5, 9);
    clock.rest(6);
    clock.rest(9);
    clock.wake(20);
    expect(clock.elapsed(21)).toBeCloseTo(7, 9);
  });
});

describe('easeOver', () => {
  it('over n frames makes the share n single frames would make, one after the other', () => {
    let left = 1;
    for (let i = 0; i < 3; i++) left -= left * 0.035;
    expect(easeOver(0.035, 3)).toBeCloseTo(1 - left, 12);
    expect(easeOver(0.035, 1)).toBeCloseTo(0.035, 12);
    expect(easeOver(0.018, 0)).toBe(0);
  });
});

describe('judging the renderer', () => {
  it.each([
    ['llvmpipe (LLVM 15.0.6, 256 bits)', true],
    ['Mesa softpipe', true],
    ['ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)', true],
    ['Microsoft Basic Render Driver', true],
    ['Apple GPU', false],
    ['Mesa Intel(R) UHD Graphics 620 (KBL GT2)', false],
    ['', false],
    [null, false],
  ])('the name %j names a renderer on the processor: %s', (name, software) => {
    expect(namesSoftwareRenderer(name)).toBe(software);
  });

  it('without a telling name, goes by the time the noise took for its pixels', () => {
    // About what a graphics card and this machine's processor took for 1.4 million texels.
    expect(drawsSlowly('Apple GPU', 3, 1.4e6)).toBe(false);
    expect(drawsSlowly('Apple GPU', 70, 1.4e6)).toBe(true);
    expect(drawsSlowly('llvmpipe', 1, 1.4e6)).toBe(true);
    expect(drawsSlowly(null, 50, 0)).toBe(false);
  });
});

describe('parseColour', () => {
  it.each([
    ['rgba(0, 2, 8, 0.7)', [0, 2 / 255, 8 / 255, 0.7]],
    ['rgba(116,137,153,.14)', [116 / 255, 137 / 255, 153 / 255, 0.14]],
    [' rgb(255, 0, 51) ', [1, 0, 51 / 255, 1]],
    ['#02040a', [2 / 255, 4 / 255, 10 / 255, 1]],
  ])('reads %s', (text, channels) => {
    const got = parseColour(text);
    expect(got).not.toBeNull();
    got!.forEach((c, i) => expect(c).toBeCloseTo(channels[i], 9));
  });

  it.each(['', 'transparent', 'var(--x)', 'rgba(0, 0, 0)x', 'rgba(300, 0, 0, 1)', 'rgba(0, 0, 0, 1.5)', '#fff'])('gives null for %j', (text) => {
    expect(parseColour(text)).toBeNull();
  });
});
