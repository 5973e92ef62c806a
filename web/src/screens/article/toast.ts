// The preview header's status message: one at a time, cleared 3 s after it was shown.

export const TOAST_DURATION_MS = 3000;

export interface ToastState {
  message: string;
  error: boolean;
}

export interface Toast {
  show(message: string, error?: boolean): void;
  dispose(): void;
}

export function createToast(onChange: (state: ToastState | null) => void, durationMs: number = TOAST_DURATION_MS): Toast {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const clear = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    show(message, error = false) {
      clear();
      onChange({ message, error });
      timer = setTimeout(() => {
        timer = null;
        onChange(null);
      }, durationMs);
    },
    dispose: clear,
  };
}
