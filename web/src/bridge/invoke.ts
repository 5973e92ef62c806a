import { hostInternals } from './host';

/** The one rejection text of every call made outside the desktop host. */
export const NOT_IN_DESKTOP_HOST = '此功能需要在 Quorvel 桌面程序中使用';

/** True when the page runs inside the Quorvel desktop host. */
export function isDesktopHost(): boolean {
  return hostInternals() !== undefined;
}

/**
 * Calls a host command with a JSON argument object. Resolves with the command's JSON result;
 * rejects with one text. Never throws synchronously, also not in a plain browser.
 */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const host = hostInternals();
  if (!host) return Promise.reject(NOT_IN_DESKTOP_HOST);
  try {
    return host.invoke(command, args).then(
      (value) => value as T,
      (reason: unknown) => Promise.reject(rejectionText(reason)),
    );
  } catch (error) {
    return Promise.reject(rejectionText(error));
  }
}

function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}
