// The object the desktop host's start-up script defines in the top frame. It is the
// page's only door to the host; frames and plain browsers do not have it.

export type EventHandler = (payload: unknown) => void;

export interface HostInternals {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: EventHandler): number;
  unlisten(id: number): void;
  /** Whether the web view's drawing runs on the processor (no graphics device to render on). */
  readonly drawsOnProcessor?: boolean;
}

export const HOST_GLOBAL = '__QUORVEL_HOST__';

export function hostInternals(): HostInternals | undefined {
  if (typeof window === 'undefined') return undefined;
  const host = (window as unknown as Record<string, unknown>)[HOST_GLOBAL];
  return host && typeof host === 'object' ? (host as HostInternals) : undefined;
}

/** Whether the host says its web view draws on the processor; false outside the host. */
export function hostDrawsOnProcessor(): boolean {
  return hostInternals()?.drawsOnProcessor === true;
}
