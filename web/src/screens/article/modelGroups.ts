// The models the article's AI actions may use, and the choice among them.
import type { LlmConfig, ProviderConfigs, ProviderId } from '../../services/llm/types';

export interface ModelGroup {
  provider: ProviderId;
  models: string[];
}

export interface ModelChoice {
  provider: ProviderId | null;
  model: string;
}

const filled = (text: string | undefined): boolean => typeof text === 'string' && text.trim() !== '';

function providerUsable(provider: string, apiKey: string | undefined, baseUrl: string | undefined): boolean {
  if (provider === 'ollama') return true;
  if (provider === 'anthropic' || provider === 'copilot') return filled(apiKey);
  return filled(apiKey) && filled(baseUrl);
}

export function articleModelGroups(providerConfigs: ProviderConfigs): ModelGroup[] {
  const groups: ModelGroup[] = [];
  for (const [provider, config] of Object.entries(providerConfigs)) {
    if (!config || !providerUsable(provider, config.apiKey, config.baseUrl)) continue;
    const candidates = [config.model, ...(config.pinnedModels ?? []), ...(config.models ?? [])];
    const models: string[] = [];
    for (const model of candidates) {
      if (typeof model !== 'string' || model.trim() === '' || models.includes(model)) continue;
      models.push(model);
    }
    if (models.length > 0) groups.push({ provider: provider as ProviderId, models });
  }
  return groups;
}

/** The choice that stands after the groups, the settings or the choice itself changed. */
export function resolveModelChoice(groups: ModelGroup[], llmConfig: Pick<LlmConfig, 'provider' | 'model'>, choice: ModelChoice): ModelChoice {
  if (choice.provider !== null && groups.some((g) => g.provider === choice.provider && g.models.includes(choice.model))) {
    return choice;
  }
  const group = groups.find((g) => g.provider === llmConfig.provider) ?? groups[0];
  if (!group) return { provider: null, model: '' };
  return { provider: group.provider, model: group.models.includes(llmConfig.model) ? llmConfig.model : group.models[0] };
}
