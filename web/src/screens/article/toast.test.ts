import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createToast, TOAST_DURATION_MS, type ToastState } from './toast';

describe('toast', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows a message for 3 s', () => {
    let state: ToastState | null = null;
    const toast = createToast((s) => (state = s));
    toast.show('已复制');
    expect(state).toEqual({ message: '已复制', error: false });
    vi.advanceTimersByTime(TOAST_DURATION_MS - 1);
    expect(state).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(state).toBeNull();
  });

  it('a newer message replaces the older one and gets a full 3 s', () => {
    let state: ToastState | null = null;
    const toast = createToast((s) => (state = s));
    toast.show('复制中…');
    vi.advanceTimersByTime(2500);
    toast.show('复制失败: x', true);
    vi.advanceTimersByTime(2999);
    expect(state).toEqual({ message: '复制失败: x', error: true });
    vi.advanceTimersByTime(1);
    expect(state).toBeNull();
  });

  it('dispose stops the pending clear', () => {
    const seen: (ToastState | null)[] = [];
    const toast = createToast((s) => seen.push(s));
    toast.show('a');
    toast.dispose();
    vi.advanceTimersByTime(TOAST_DURATION_MS * 2);
    expect(seen).toEqual([{ message: 'a', error: false }]);
  });
});
