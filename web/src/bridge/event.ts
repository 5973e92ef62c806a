import { hostInternals } from './host';
import { NOT_IN_DESKTOP_HOST } from './invoke';

export type UnlistenFn = () => void;

/**
 * Subscribes to a host event ("llm-chunk-" + id and the like). The handler gets the event's
 * JSON payload. Resolves with the function that ends the subscription.
 */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const host = hostInternals();
  if (!host) return Promise.reject(NOT_IN_DESKTOP_HOST);
  const id = host.listen(event, (payload) => handler(payload as T));
  let active = true;
  return Promise.resolve(() => {
    if (active) {
      active = false;
      host.unlisten(id);
    }
  });
}

/** Ends a subscription; calling it twice does nothing. */
export function unlisten(stop: UnlistenFn): void {
  stop();
}
