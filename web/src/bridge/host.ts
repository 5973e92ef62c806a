// The object the desktop host's start-up script defines in the top frame. It is the
// page's only door to the host; frames and plain browsers do not have it.

export type EventHandler = (payload: unknown) => void;

export interface HostInternals {
  invoke(command: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: EventHandler): number;
  unlisten(id: number): void;
}

export const HOST_GLOBAL = '__QUORVEL_HOST__';

export function hostInternals(): HostInternals | undefined {
  if (typeof window === 'undefined') return undefined;
  const host = (window as unknown as Record<string, unknown>)[HOST_GLOBAL];
  return host && typeof host === 'object' ? (host as HostInternals) : undefined;
}
