import { invoke } from './invoke';

// Controls of the host window; the page draws its own title bar.
export const minimizeWindow = (): Promise<void> => invoke('window:minimize');
export const toggleMaximizeWindow = (): Promise<void> => invoke('window:toggle_maximize');
export const closeWindow = (): Promise<void> => invoke('window:close');
/** Call on mouse-down in the title bar's drag area. */
export const startDraggingWindow = (): Promise<void> => invoke('window:start_dragging');

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
}

export async function appInfo(): Promise<AppInfo> {
  const [name, version, identifier] = await Promise.all([
    invoke<string>('app:name'),
    invoke<string>('app:version'),
    invoke<string>('app:identifier'),
  ]);
  return { name, version, identifier };
}
