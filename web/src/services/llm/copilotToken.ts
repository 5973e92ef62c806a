// Exchanging a GitHub OAuth token for a short-lived Copilot token, cached per GitHub token.
import {
  COPILOT_API_BASE_URL,
  GITHUB_COPILOT_TOKEN_URL,
  GITHUB_MODELS_BASE_URL,
  GITHUB_OAUTH_TOKEN_PREFIXES,
} from './llmEndpoints';

export interface CopilotToken {
  token: string;
  baseUrl: string;
}

interface CachedToken {
  token: string;
  expiresAt: number;
}

const REUSE_MARGIN_MS = 5 * 60 * 1000;

/**
 * Keyed by the GitHub token the Copilot token was made for, so a token exchanged for one
 * account is never handed to a request made with another account's key.
 */
export const copilotTokenCache = new Map<string, CachedToken>();

/**
 * The instant of `expires_at` in milliseconds. A number below 1e11 cannot be a millisecond
 * instant of this century, so it is read as seconds (GitHub sends seconds); larger numbers as
 * milliseconds; a text as a date.
 */
export function expiryInstant(value: unknown): number | null {
  if (typeof value === 'number' && Number.isFinite(value)) return value < 1e11 ? value * 1000 : value;
  if (typeof value === 'string') {
    const ms = new Date(value).getTime();
    return Number.isNaN(ms) ? null : ms;
  }
  return null;
}

export async function resolveCopilotToken(githubToken: string): Promise<CopilotToken> {
  if (!GITHUB_OAUTH_TOKEN_PREFIXES.some((prefix) => githubToken.startsWith(prefix))) {
    return { token: githubToken, baseUrl: GITHUB_MODELS_BASE_URL };
  }
  const cached = copilotTokenCache.get(githubToken);
  if (cached && cached.expiresAt - Date.now() > REUSE_MARGIN_MS) {
    return { token: cached.token, baseUrl: COPILOT_API_BASE_URL };
  }
  try {
    const response = await fetch(GITHUB_COPILOT_TOKEN_URL, {
      method: 'GET',
      headers: { Authorization: 'token ' + githubToken, Accept: 'application/json' },
    });
    if (response.ok) {
      const data = (await response.json()) as { token?: unknown; expires_at?: unknown } | null;
      const expiresAt = expiryInstant(data?.expires_at);
      if (typeof data?.token === 'string' && data.token !== '') {
        if (expiresAt !== null) copilotTokenCache.set(githubToken, { token: data.token, expiresAt });
        return { token: data.token, baseUrl: COPILOT_API_BASE_URL };
      }
    }
  } catch {
    // A failed exchange is no error: the GitHub token itself is tried.
  }
  return { token: githubToken, baseUrl: COPILOT_API_BASE_URL };
}
