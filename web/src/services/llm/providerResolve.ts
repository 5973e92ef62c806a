// Which key, address and model a provider gets from the settings.
import type { SettingsData } from '../stores/settingsStore';
import type { FallbackEntry, ProviderConfig, ProviderId } from './types';

export type ChatSettings = Pick<SettingsData, 'llmConfig' | 'providerConfigs' | 'fallbacks'>;

function providerEntry(settings: ChatSettings, provider: ProviderId): ProviderConfig | undefined {
  const entry = settings.providerConfigs[provider];
  return typeof entry === 'object' && entry !== null ? entry : undefined;
}

const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);

/**
 * The provider's own key; an empty text counts as set. `llmConfig.apiKey` stands in only for
 * the current provider (the settings store drops it when the provider changes).
 */
export function resolveProviderApiKey(settings: ChatSettings, provider: ProviderId): string | undefined {
  const own = text(providerEntry(settings, provider)?.apiKey);
  if (own !== undefined) return own;
  return provider === settings.llmConfig.provider ? text(settings.llmConfig.apiKey) : undefined;
}

/**
 * The provider's own base URL, without a trailing "/chat/completions" and "/".
 * `llmConfig.baseUrl` is not kept in step with `llmConfig.provider` (switching providers
 * leaves it as it was, and it starts as the local Ollama address), so it stands in only when
 * the current provider is Ollama; any other provider must have its own address, or a key
 * would be sent to the address of a different provider.
 */
export function resolveProviderBaseUrl(settings: ChatSettings, provider: ProviderId): string | undefined {
  let url = text(providerEntry(settings, provider)?.baseUrl);
  if (url === undefined && provider === settings.llmConfig.provider && provider === 'ollama') {
    url = text(settings.llmConfig.baseUrl);
  }
  if (url === undefined) return undefined;
  return url.replace(/\/chat\/completions\/?$/, '').replace(/\/$/, '');
}

const nonEmpty = (value: string | undefined): boolean => value !== undefined && value !== '';

export function isModelUsable(settings: ChatSettings, provider: ProviderId, model: string): boolean {
  if (!model) return false;
  const hasKey = nonEmpty(resolveProviderApiKey(settings, provider));
  const hasUrl = nonEmpty(resolveProviderBaseUrl(settings, provider));
  switch (provider) {
    case 'ollama':
    case 'custom':
      return hasUrl;
    case 'copilot':
    case 'anthropic':
      return hasKey;
    default:
      return hasKey && hasUrl;
  }
}

export function pickPrimaryModel(settings: ChatSettings, provider?: ProviderId, model?: string): FallbackEntry {
  const { llmConfig } = settings;
  if (provider) {
    const chosen =
      model ??
      text(providerEntry(settings, provider)?.model) ??
      (provider === llmConfig.provider ? text(llmConfig.model) : undefined) ??
      '';
    return { provider, model: chosen };
  }
  const current = llmConfig.provider;
  const m = model ?? text(providerEntry(settings, current)?.model) ?? text(llmConfig.model) ?? '';
  if (isModelUsable(settings, current, m)) return { provider: current, model: m };
  for (const [id, entry] of Object.entries(settings.providerConfigs)) {
    const own = text((entry as ProviderConfig | undefined)?.model);
    if (own !== undefined && isModelUsable(settings, id as ProviderId, own)) return { provider: id as ProviderId, model: own };
  }
  return { provider: current, model: '' };
}
