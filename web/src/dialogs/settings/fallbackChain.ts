// The fallback tab's logic: which models can join the chain, and the edits of the chain.
import type { FallbackEntry, ProviderConfigs, ProviderId } from '../../services/llm/types';

export const entryKey = (entry: FallbackEntry): string => entry.provider + '::' + entry.model;

const sameEntry = (a: FallbackEntry, b: FallbackEntry): boolean => a.provider === b.provider && a.model === b.model;

/** Every configured model, provider by provider in the map's order: model, pinned, then found. */
export function configuredModels(providerConfigs: ProviderConfigs): FallbackEntry[] {
  const out: FallbackEntry[] = [];
  for (const [id, config] of Object.entries(providerConfigs)) {
    if (typeof config !== 'object' || config === null) continue;
    const seen = new Set<string>();
    const ids: unknown[] = [
      config.model,
      ...(Array.isArray(config.pinnedModels) ? config.pinnedModels : []),
      ...(Array.isArray(config.models) ? config.models : []),
    ];
    for (const model of ids) {
      if (typeof model !== 'string' || model.trim() === '' || seen.has(model)) continue;
      seen.add(model);
      out.push({ provider: id as ProviderId, model });
    }
  }
  return out;
}

/** The models the add select offers: neither the current model nor already in the chain. */
export function fallbackCandidates(providerConfigs: ProviderConfigs, primary: FallbackEntry, chain: FallbackEntry[]): FallbackEntry[] {
  return configuredModels(providerConfigs).filter(
    (candidate) => !sameEntry(candidate, primary) && !chain.some((entry) => sameEntry(entry, candidate)),
  );
}

/** The chain with the picked option appended; an option value is provider "::" model. */
export function addFallback(chain: FallbackEntry[], optionValue: string): FallbackEntry[] {
  const [provider, ...rest] = optionValue.split('::');
  const model = rest.join('::');
  if (!provider || !model) return chain;
  return [...chain, { provider: provider as ProviderId, model }];
}

/** The chain with the entry at `index` swapped with its neighbour; past an end, unchanged. */
export function moveFallback(chain: FallbackEntry[], index: number, step: -1 | 1): FallbackEntry[] {
  const other = index + step;
  if (index < 0 || index >= chain.length || other < 0 || other >= chain.length) return chain;
  const next = [...chain];
  [next[index], next[other]] = [next[other], next[index]];
  return next;
}

export const removeFallback = (chain: FallbackEntry[], index: number): FallbackEntry[] => chain.filter((_, i) => i !== index);
