// Model keys in the operating system's credential store, and loading them into the settings
// store once at page start.
import { invoke } from '../../bridge';
import { useSettingsStore } from '../stores/settingsStore';
import { PROVIDER_IDS, type ProviderId } from './types';

/** Every provider may hold a key; they are loaded in this order. */
export const KEY_PROVIDER_IDS: readonly ProviderId[] = PROVIDER_IDS;

export const llmKeyStatus = (provider: ProviderId): Promise<boolean> => invoke<boolean>('llm_key_status', { provider });
export const llmGetKey = (provider: ProviderId): Promise<string | null> => invoke<string | null>('llm_get_key', { provider });
export const llmSaveKey = (provider: ProviderId, apiKey: string): Promise<void> =>
  invoke<void>('llm_save_key', { provider, apiKey });
export const llmClearKey = (provider: ProviderId): Promise<void> => invoke<void>('llm_clear_key', { provider });

/** Fills the in-memory keys from the credential store; a provider whose lookup fails is skipped. */
export async function loadStoredProviderKeys(): Promise<void> {
  const keys = await Promise.all(KEY_PROVIDER_IDS.map((id) => llmGetKey(id).catch(() => null)));
  const store = useSettingsStore.getState();
  KEY_PROVIDER_IDS.forEach((id, i) => {
    const key = keys[i];
    if (typeof key !== 'string' || key === '') return;
    store.setProviderConfig(id, { ...(useSettingsStore.getState().providerConfigs[id] ?? {}), apiKey: key });
    if (id === useSettingsStore.getState().llmConfig.provider) store.setLlmConfig({ apiKey: key });
  });
}
