// Test support: waiting for a state, never for a time. `until` lets the page's tasks run,
// one at a time, until `check` holds; the test's own time-out is its only limit, so a loaded
// machine makes a test slower, never wrong.
export async function until(check: () => boolean): Promise<void> {
  while (!check()) await new Promise((resolve) => setTimeout(resolve, 1));
}
