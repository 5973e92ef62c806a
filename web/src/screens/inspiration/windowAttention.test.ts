// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pageAttended, watchAttention } from './windowAttention';

let focused = true;
let visibility: DocumentVisibilityState = 'visible';
vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });

afterEach(() => {
  focused = true;
  visibility = 'visible';
});

describe('pageAttended', () => {
  it.each([
    ['shown and focused', 'visible', true, true],
    ['shown, another window focused', 'visible', false, false],
    ['hidden', 'hidden', true, false],
  ] as const)('%s', (_, state, hasFocus, attended) => {
    expect(pageAttended({ visibilityState: state, hasFocus: () => hasFocus })).toBe(attended);
  });
});

describe('watchAttention', () => {
  it('tells at once, then on each change of focus or visibility, and not after it stops', () => {
    const seen: boolean[] = [];
    const stop = watchAttention((attended) => seen.push(attended));
    focused = false;
    window.dispatchEvent(new Event('blur'));
    focused = true;
    window.dispatchEvent(new Event('focus'));
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    visibility = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    stop();
    focused = false;
    window.dispatchEvent(new Event('blur'));
    expect(seen).toEqual([true, false, true, false, true]);
  });

  it('takes a blur that leaves the focus inside the page (in a frame of it) for no change', () => {
    const seen: boolean[] = [];
    const stop = watchAttention((attended) => seen.push(attended));
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new Event('focus'));
    stop();
    expect(seen).toEqual([true]);
  });
});
