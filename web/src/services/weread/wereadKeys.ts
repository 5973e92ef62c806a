// The WeRead key in the operating system's credential store. The key never comes back to the
// page: only the host's weread_call reads it.
import { invoke } from '../../bridge';
import { buildSetting } from '../llm/providerCatalog';

/** The reading service's key prefix; the host refuses keys without it. */
export const WEREAD_KEY_PREFIX = 'wrk_';

export const wereadKeyStatus = (): Promise<boolean> => invoke<boolean>('weread_key_status');
export const wereadSaveKey = (apiKey: string): Promise<void> => invoke<void>('weread_save_key', { apiKey });
export const wereadClearKey = (): Promise<void> => invoke<void>('weread_clear_key');

/** The reading service's web origin, a build setting; its key page lies below it. */
export const WEREAD_WEB_ORIGIN = buildSetting(
  (import.meta.env as Record<string, string | undefined>).VITE_WEREAD_WEB_ORIGIN,
  'https://weread.qq.com',
);
export const WEREAD_KEY_PAGE_URL = WEREAD_WEB_ORIGIN + '/r/weread-skills';
