// Page-wide records of models, providers and chat.

/**
 * Every language-model provider the page knows, the one list of them: the type, the key list and
 * the settings menu derive from it, and the host keeps keys for exactly these ids.
 */
export const PROVIDER_IDS = [
  'ollama',
  'anthropic',
  'openai',
  'deepseek',
  'copilot',
  'minimax',
  'siliconflow',
  'stepfun',
  'openrouter',
  'nvidia',
  'bailian',
  'volcengine',
  'custom',
] as const;

export type ProviderId = (typeof PROVIDER_IDS)[number];

export type ColorTheme = 'dark' | 'light';

export interface LlmConfig {
  provider: ProviderId;
  baseUrl: string;
  model: string;
  /** Memory only: filled from the credential store, never written to local storage. */
  apiKey?: string;
  embeddingModel?: string;
  /** Memory only. */
  embeddingApiKey?: string;
  imageProvider?: ProviderId;
  imageModel?: string;
}

export interface ProviderConfig {
  /** Memory only. */
  apiKey?: string;
  baseUrl?: string;
  model?: string;
  models?: string[];
  pinnedModels?: string[];
}

/** One model named by its provider; also the unit of the fallback chain. */
export interface FallbackEntry {
  provider: ProviderId;
  model: string;
}

export type ProviderConfigs = Partial<Record<ProviderId, ProviderConfig>>;

export interface ChatMessage {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

export interface ChatChunk {
  content: string;
  reasoning?: string;
  done: boolean;
}
