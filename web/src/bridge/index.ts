// The page's door to the desktop host.
export { invoke, isDesktopHost, NOT_IN_DESKTOP_HOST } from './invoke';
export { listen, unlisten } from './event';
export { hostDrawsOnProcessor } from './host';
export type { UnlistenFn } from './event';
export { minimizeWindow, toggleMaximizeWindow, closeWindow, startDraggingWindow, appInfo } from './window';
export type { AppInfo } from './window';
export type { FileFilter, OpenOptions, SaveOptions } from './dialog';

// The dialog and text-file bindings are only needed inside the host, so they load on first use.
export const loadDialog = () => import('./dialog');
export const loadTextFile = () => import('./textFile');
