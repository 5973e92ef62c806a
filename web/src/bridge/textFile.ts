// Text files on paths the user picked in a dialog during this run; loaded on demand.
import { invoke } from './invoke';

export function readTextFile(path: string): Promise<string> {
  return invoke<string>('text_file:read', { path });
}

export function writeTextFile(path: string, contents: string): Promise<void> {
  return invoke<void>('text_file:write', { path, contents });
}
