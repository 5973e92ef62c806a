// The page's model and appearance settings, persisted under "quorvel-config" without any key.
import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { envelopeStorage, isRecord, mergeStoredMembers } from './persistedStorage';
import type { ColorTheme, FallbackEntry, LlmConfig, ProviderConfig, ProviderConfigs, ProviderId } from '../llm/types';

export const SETTINGS_STORAGE_KEY = 'quorvel-config';

export const DEFAULT_LLM_CONFIG: LlmConfig = {
  provider: 'ollama',
  baseUrl: 'http://127.0.0.1:11434',
  model: 'gemma3:latest',
};

export interface SettingsData {
  llmConfig: LlmConfig;
  providerConfigs: ProviderConfigs;
  fallbacks: FallbackEntry[];
  theme: ColorTheme;
}

export interface SettingsState extends SettingsData {
  setLlmConfig: (patch: Partial<LlmConfig>) => void;
  setProviderConfig: (provider: ProviderId, config: ProviderConfig) => void;
  setFallbacks: (fallbacks: FallbackEntry[]) => void;
  setTheme: (theme: ColorTheme) => void;
}

/** The stored form: the same data with every API key left out. */
export function blankKeys(data: SettingsData): SettingsData {
  const providerConfigs: ProviderConfigs = {};
  for (const [id, config] of Object.entries(data.providerConfigs)) {
    providerConfigs[id as ProviderId] = { ...config, apiKey: undefined };
  }
  return {
    llmConfig: { ...data.llmConfig, apiKey: undefined, embeddingApiKey: undefined },
    providerConfigs,
    fallbacks: data.fallbacks,
    theme: data.theme,
  };
}

export function mergeLlmConfig(current: LlmConfig, patch: Partial<LlmConfig>): LlmConfig {
  const next = { ...current, ...patch };
  // `apiKey` is the key of the current provider. Nothing else updates it when the provider
  // changes, and a key left behind would be sent to the next provider's address.
  if (patch.provider !== undefined && patch.provider !== current.provider && !('apiKey' in patch)) {
    next.apiKey = undefined;
  }
  return next;
}

export const useSettingsStore = create<SettingsState>()(
  persist(
    (set) => ({
      llmConfig: DEFAULT_LLM_CONFIG,
      providerConfigs: {},
      fallbacks: [],
      theme: 'dark',
      setLlmConfig: (patch) => set((s) => ({ llmConfig: mergeLlmConfig(s.llmConfig, patch) })),
      setProviderConfig: (provider, config) =>
        set((s) => ({ providerConfigs: { ...s.providerConfigs, [provider]: config } })),
      setFallbacks: (fallbacks) => set({ fallbacks }),
      setTheme: (theme) => set({ theme }),
    }),
    {
      name: SETTINGS_STORAGE_KEY,
      version: 0,
      storage: envelopeStorage<SettingsData>(),
      partialize: (s): SettingsData => blankKeys(s),
      merge: (stored, current) =>
        mergeStoredMembers(stored, current, {
          llmConfig: isRecord,
          providerConfigs: isRecord,
          fallbacks: Array.isArray,
          theme: (v) => v === 'dark' || v === 'light',
        }),
    },
  ),
);

