// A guard for answers of which only the newest request counts (theme details).

export interface LatestRequest {
  /** Starts a request; the returned check is true while no newer request has started. */
  begin(): () => boolean;
  /** Makes every running request stale. */
  cancel(): void;
}

export function createLatestRequest(): LatestRequest {
  let latest = 0;
  return {
    begin() {
      const ticket = ++latest;
      return () => ticket === latest;
    },
    cancel() {
      latest++;
    },
  };
}
