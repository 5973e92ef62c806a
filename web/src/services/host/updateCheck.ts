// Once per start: is a newer version named on the product page?
import { invoke } from '../../bridge';
import { PRODUCT_PAGE_URL } from '../llm/llmEndpoints';

export const APP_VERSION = '0.1.1';

export interface UpdateCheckResult {
  hasUpdate: boolean;
  latest: string;
}

const RELEASE_TAG_PATTERN = /releases\/tag\/v(\d+\.\d+\.\d+)/;

export function compareVersions(a: string, b: string): number {
  const pa = a.split('.');
  const pb = b.split('.');
  const part = (parts: string[], i: number): number => {
    const n = Number(parts[i]);
    return i < parts.length && Number.isFinite(n) && parts[i].trim() !== '' ? n : 0;
  };
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const diff = part(pa, i) - part(pb, i);
    if (diff !== 0) return diff;
  }
  return 0;
}

/** The newest version a product page names, or null when it names none. */
export function latestVersionIn(page: string): string | null {
  return RELEASE_TAG_PATTERN.exec(page)?.[1] ?? null;
}

/**
 * Fetches the product page through the host and compares its newest version with ours.
 * Resolves with null when the build sets no product page: there is nothing to check.
 */
export async function checkForUpdate(pageUrl: string = PRODUCT_PAGE_URL, now: number = Date.now()): Promise<UpdateCheckResult | null> {
  if (!pageUrl) return null;
  const page = await invoke<string>('fetch_text', { url: pageUrl + '?_=' + now });
  const latest = latestVersionIn(typeof page === 'string' ? page : '');
  if (latest === null) throw new Error('无法从产品页解析版本信息');
  return { hasUpdate: compareVersions(latest, APP_VERSION) > 0, latest };
}
