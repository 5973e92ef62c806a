// A stand-in for the page bridge: commands answered by per-test handlers, events emitted by
// the test, dialogs and text files as mock functions.
import { vi } from 'vitest';

type Handler = (args: Record<string, unknown>) => unknown;

// Kept on globalThis so that a module graph re-imported after vi.resetModules() shares it.
const shared = globalThis as unknown as { __fakeBridgeState?: typeof state };

const state = {
  desktop: true,
  handlers: new Map<string, Handler>(),
  calls: [] as { command: string; args: Record<string, unknown> }[],
  listeners: new Map<string, Set<(payload: unknown) => void>>(),
  dialogOpen: vi.fn<(options: unknown) => Promise<unknown>>(),
  dialogSave: vi.fn<(options: unknown) => Promise<string | null>>(),
  dialogAsk: vi.fn<(text: string, options?: unknown) => Promise<boolean>>(),
  readTextFile: vi.fn<(path: string) => Promise<string>>(),
  writeTextFile: vi.fn<(path: string, contents: string) => Promise<void>>(),

  reset() {
    this.desktop = true;
    this.handlers.clear();
    this.calls = [];
    this.listeners.clear();
    this.dialogOpen.mockReset();
    this.dialogSave.mockReset();
    this.dialogAsk.mockReset();
    this.readTextFile.mockReset();
    this.writeTextFile.mockReset();
  },
  emit(event: string, payload: unknown) {
    for (const handler of [...(this.listeners.get(event) ?? [])]) handler(payload);
  },
  /** Subscriptions still open, for event names that start with `prefix`. */
  listening(prefix = ''): string[] {
    return [...this.listeners.entries()].filter(([name, set]) => name.startsWith(prefix) && set.size > 0).map(([n]) => n);
  },
};

export const fake = (shared.__fakeBridgeState ??= state);

export const bridgeModule = {
  NOT_IN_DESKTOP_HOST: '此功能需要在 Quorvel 桌面程序中使用',
  isDesktopHost: () => fake.desktop,
  // The fake host draws with a graphics device.
  hostDrawsOnProcessor: () => false,
  invoke: <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
    fake.calls.push({ command, args });
    const handler = fake.handlers.get(command);
    if (!handler) return Promise.reject('command ' + command + ' not found');
    try {
      return Promise.resolve(handler(args) as T);
    } catch (error) {
      return Promise.reject(error);
    }
  },
  listen: async (event: string, handler: (payload: unknown) => void) => {
    let set = fake.listeners.get(event);
    if (!set) fake.listeners.set(event, (set = new Set()));
    set.add(handler);
    return () => {
      set.delete(handler);
    };
  },
  unlisten: (stop: () => void) => stop(),
  loadDialog: async () => ({ open: fake.dialogOpen, save: fake.dialogSave, ask: fake.dialogAsk, message: vi.fn() }),
  loadTextFile: async () => ({ readTextFile: fake.readTextFile, writeTextFile: fake.writeTextFile }),
  // Window controls are recorded in `fake.calls` under these names.
  minimizeWindow: async () => void fake.calls.push({ command: 'window:minimize', args: {} }),
  toggleMaximizeWindow: async () => void fake.calls.push({ command: 'window:toggle_maximize', args: {} }),
  closeWindow: async () => void fake.calls.push({ command: 'window:close', args: {} }),
  startDraggingWindow: async () => void fake.calls.push({ command: 'window:start_dragging', args: {} }),
};
