// Native file dialogs and message boxes of the host; loaded on demand.
import { invoke } from './invoke';

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  filters?: FileFilter[];
  title?: string;
}

export interface SaveOptions {
  defaultPath?: string;
  filters?: FileFilter[];
  title?: string;
}

/** One file picked in the native open dialog, or null when cancelled. */
export function open(options: OpenOptions = {}): Promise<string | null> {
  return invoke<string | null>('dialog:open', { multiple: false, directory: false, ...options });
}

/** The path picked in the native save dialog (overwrite confirmed), or null when cancelled. */
export function save(options: SaveOptions = {}): Promise<string | null> {
  return invoke<string | null>('dialog:save', { ...options });
}

/** A native message box; resolves when it is closed. */
export function message(text: string, options: { title?: string } = {}): Promise<void> {
  return invoke<void>('dialog:message', { message: text, ...options });
}

export interface AskOptions {
  title?: string;
  okLabel?: string;
  cancelLabel?: string;
}

/**
 * A native message box with an OK and a cancel button; true when the user chose OK, false on
 * cancel or when the box was closed.
 */
export function ask(text: string, options: AskOptions = {}): Promise<boolean> {
  return invoke<unknown>('dialog:message', { message: text, cancelLabel: '取消', ...options }).then((answer) => answer === true);
}
