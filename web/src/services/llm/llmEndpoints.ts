// Outside addresses the page talks to for language models.

export const ANTHROPIC_MESSAGES_URL = 'https://api.anthropic.com/v1/messages';
export const ANTHROPIC_VERSION = '2023-06-01';
export const GITHUB_COPILOT_TOKEN_URL = 'https://api.github.com/copilot_internal/v2/token';
/** The Copilot API endpoint, a build setting (VITE_COPILOT_API_BASE_URL) with the public one as default. */
export const COPILOT_API_BASE_URL: string =
  (import.meta.env.VITE_COPILOT_API_BASE_URL as string | undefined)?.trim() || 'https://api.githubcopilot.com';
export const GITHUB_MODELS_BASE_URL = 'https://models.inference.ai.azure.com';
/** Prefixes of GitHub OAuth-app and user-to-server tokens, which must be exchanged first. */
export const GITHUB_OAUTH_TOKEN_PREFIXES = ['gho_', 'ghu_'];

/** The product page address, a build setting; empty when the build sets none. */
export const PRODUCT_PAGE_URL: string = (import.meta.env.VITE_PRODUCT_PAGE_URL as string | undefined) ?? '';

/** The product's web address as OpenRouter wants it in HTTP-Referer, or '' without a setting. */
export function productWebAddress(pageUrl: string = PRODUCT_PAGE_URL): string {
  try {
    return pageUrl ? new URL(pageUrl).origin : '';
  } catch {
    return '';
  }
}
