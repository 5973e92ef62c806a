import { describe, expect, it } from 'vitest';
import { animationStepper, type SteppedAnimation } from './heldAnimations';

/** A CSS animation (or, without a name, a transition) as far as the stepper sees one. */
function fake(name: string | undefined, endTime: number, currentTime = 0) {
  const animation = {
    playState: 'running',
    currentTime: currentTime as SteppedAnimation['currentTime'],
    animationName: name,
    effect: { target: null, pseudoElement: null, getComputedTiming: () => ({ endTime }) },
    pause() {
      this.playState = 'paused';
    },
    play() {
      this.playState = 'running';
    },
  };
  return animation;
}

function setup(list: SteppedAnimation[], holds: (a: SteppedAnimation) => boolean = () => false) {
  const ended: SteppedAnimation[] = [];
  const stepper = animationStepper(() => list, holds, (a) => ended.push(a));
  return { stepper, ended };
}

describe('animationStepper', () => {
  it('holds a new animation where it is and then moves it by the steps alone', () => {
    const flight = fake('support-star-cross', 10_000, 250);
    const { stepper } = setup([flight]);
    stepper.step(50);
    expect(flight.playState).toBe('paused');
    expect(flight.currentTime).toBe(250);
    stepper.step(50);
    stepper.step(75);
    expect(flight.currentTime).toBe(375);
  });

  it('leaves transitions to the display, and moves nothing on an empty step or one the style holds', () => {
    const transition = fake(undefined, 160);
    const hovered = fake('support-star-cross', 10_000);
    const pulse = fake('support-star-pulse', Infinity);
    const { stepper } = setup([transition, hovered, pulse], (a) => a === hovered);
    stepper.step(16);
    stepper.step(0);
    stepper.step(40);
    expect(transition.playState).toBe('running');
    expect(transition.currentTime).toBe(0);
    expect(hovered.currentTime).toBe(0);
    expect(pulse.currentTime).toBe(40);
  });

  it('stops an animation at its end and tells of it once', () => {
    const flight = fake('support-star-cross', 1000, 900);
    const { stepper, ended } = setup([flight]);
    stepper.step(16);
    stepper.step(60);
    expect(ended).toEqual([]);
    stepper.step(60);
    expect(flight.currentTime).toBe(1000);
    stepper.step(60);
    expect(ended).toEqual([flight]);
  });

  it('gives back to the display what it holds, and forgets animations that are gone', () => {
    const first = fake('support-star-cross', 1000);
    const second = fake('support-star-cross', 1000);
    const list: SteppedAnimation[] = [first];
    const { stepper } = setup(list);
    stepper.step(16);
    list.splice(0, 1, second);
    stepper.step(16);
    stepper.release();
    expect(second.playState).toBe('running');
    // Gone before the release: not the stepper's any more.
    expect(first.playState).toBe('paused');
  });
});
