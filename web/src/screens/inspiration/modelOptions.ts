// The models the inspiration screen offers: every configured model of every provider, the
// current model first.
import type { LlmConfig, ProviderConfigs, ProviderId } from '../../services/llm/types';

export interface ModelOption {
  provider: ProviderId;
  model: string;
  /** provider id + "::" + model id */
  key: string;
}

export const modelKey = (provider: string, model: string): string => provider + '::' + model;

function texts(value: unknown): string[] {
  if (typeof value === 'string') return [value];
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

export function inspirationModelOptions(llmConfig: LlmConfig, providerConfigs: ProviderConfigs): ModelOption[] {
  const pairs: [ProviderId, string][] = [];
  for (const [provider, config] of Object.entries(providerConfigs) as [ProviderId, unknown][]) {
    if (typeof config !== 'object' || config === null) continue;
    const c = config as Record<string, unknown>;
    for (const model of [...texts(c.model), ...texts(c.pinnedModels), ...texts(c.models)]) {
      if (model.trim() !== '') pairs.push([provider, model]);
    }
  }
  const current = typeof llmConfig.model === 'string' ? llmConfig.model.trim() : '';
  if (current !== '') pairs.unshift([llmConfig.provider, current]);
  const seen = new Set<string>();
  const options: ModelOption[] = [];
  for (const [provider, model] of pairs) {
    const key = modelKey(provider, model);
    if (seen.has(key)) continue;
    seen.add(key);
    options.push({ provider, model, key });
  }
  return options;
}

/** The key's provider and model; a key without "::" stands for the current model. */
export function splitModelKey(key: string, llmConfig: LlmConfig): { provider: ProviderId; model: string } {
  const at = key.indexOf('::');
  if (at < 0) return { provider: llmConfig.provider, model: llmConfig.model };
  return { provider: key.slice(0, at) as ProviderId, model: key.slice(at + 2) };
}

/** The choice after the options changed: kept when still offered, else the first option. */
export function reconcileModelKey(chosen: string, options: ModelOption[]): string {
  if (options.some((o) => o.key === chosen)) return chosen;
  return options[0]?.key ?? '';
}
