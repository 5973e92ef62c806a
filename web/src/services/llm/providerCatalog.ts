// The provider menu, the base-URL hints and the built-in model lists of the settings dialog.
// The providers' public API origins are build settings (VITE_* variables) with the public
// addresses as defaults.
import { PROVIDER_IDS, type ProviderId } from './types';

const env = import.meta.env as Record<string, string | undefined>;

/** A build setting: the variable when the build sets a non-empty one, else the default. */
export function buildSetting(value: string | undefined, fallback: string): string {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : fallback;
}

export const PROVIDER_ORIGINS = {
  openai: buildSetting(env.VITE_OPENAI_API_ORIGIN, 'https://api.openai.com'),
  deepseek: buildSetting(env.VITE_DEEPSEEK_API_ORIGIN, 'https://api.deepseek.com'),
  minimax: buildSetting(env.VITE_MINIMAX_API_ORIGIN, 'https://api.minimax.chat'),
  siliconflow: buildSetting(env.VITE_SILICONFLOW_API_ORIGIN, 'https://api.siliconflow.cn'),
  stepfun: buildSetting(env.VITE_STEPFUN_API_ORIGIN, 'https://api.stepfun.com'),
  openrouter: buildSetting(env.VITE_OPENROUTER_ORIGIN, 'https://openrouter.ai'),
  nvidia: buildSetting(env.VITE_NVIDIA_API_ORIGIN, 'https://integrate.api.nvidia.com'),
  bailian: buildSetting(env.VITE_DASHSCOPE_ORIGIN, 'https://dashscope.aliyuncs.com'),
  volcengine: buildSetting(env.VITE_VOLCENGINE_ARK_ORIGIN, 'https://ark.cn-beijing.volces.com'),
};

/** SiliconFlow's model list, asked whatever base URL the user typed. */
export const SILICONFLOW_MODELS_URL = PROVIDER_ORIGINS.siliconflow + '/v1/models';

/** The menu shows the local provider and the most used one first, then the rest in list order. */
const MENU_FIRST: readonly ProviderId[] = ['ollama', 'openai'];
export const PROVIDER_MENU_ORDER: readonly ProviderId[] = [
  ...MENU_FIRST,
  ...PROVIDER_IDS.filter((id) => !MENU_FIRST.includes(id)),
];

export const providerLabel = (id: ProviderId): string => (id === 'custom' ? 'Custom Endpoint' : id);

/** Placeholders of the empty Base URL field: hints only, never stored or asked. */
export const DEFAULT_BASE_URLS: Record<ProviderId, string> = {
  ollama: 'http://127.0.0.1:11434',
  openai: PROVIDER_ORIGINS.openai + '/v1',
  deepseek: PROVIDER_ORIGINS.deepseek + '/v1',
  minimax: PROVIDER_ORIGINS.minimax + '/v1',
  siliconflow: PROVIDER_ORIGINS.siliconflow + '/v1',
  stepfun: PROVIDER_ORIGINS.stepfun + '/v1',
  openrouter: PROVIDER_ORIGINS.openrouter + '/api/v1',
  nvidia: PROVIDER_ORIGINS.nvidia + '/v1',
  bailian: PROVIDER_ORIGINS.bailian + '/compatible-mode/v1',
  volcengine: PROVIDER_ORIGINS.volcengine + '/api/v3',
  anthropic: '',
  copilot: '',
  custom: '',
};

export const COPILOT_MODEL_CATALOG: string[] = [
  'gpt-4o',
  'gpt-4o-mini',
  'gpt-4.1',
  'gpt-4.1-mini',
  'gpt-4.1-nano',
  'o1',
  'o1-mini',
  'o3',
  'o3-mini',
  'o4-mini',
  'claude-3-5-sonnet',
  'claude-3-7-sonnet',
  'claude-sonnet-4-5',
  'claude-sonnet-4-6',
  'gemini-2.0-flash',
  'gemini-2.5-flash-preview',
  'gemini-2.5-pro-preview',
  'meta-llama-3.3-70b-instruct',
  'meta-llama-3.1-405b-instruct',
  'mistral-large-2411',
  'mistral-nemo',
  'deepseek-v3',
  'deepseek-r1',
  'phi-4',
  'phi-4-mini',
];

/** What the model select offers when a provider's own list cannot be had. */
export const PROVIDER_MODEL_CATALOGS: Partial<Record<ProviderId, string[]>> = {
  openai: ['gpt-4o', 'gpt-4o-mini', 'gpt-4.1', 'gpt-4.1-mini', 'o4-mini', 'o3-mini'],
  deepseek: ['deepseek-chat', 'deepseek-reasoner'],
  minimax: ['MiniMax-Text-01', 'MiniMax-M1', 'MiniMax-M1-mini', 'MiniMax-M2'],
  stepfun: ['step-2-16k', 'step-2-mini', 'step-1-8k', 'step-1-flash'],
  nvidia: ['meta/llama-4-maverick-17b-128e-instruct', 'meta/llama-3.3-70b-instruct', 'deepseek-ai/deepseek-r1'],
  bailian: ['qwen-max', 'qwen-plus', 'qwen-turbo', 'qwen-long', 'qwen2.5-72b-instruct'],
  volcengine: ['doubao-pro-32k', 'doubao-lite-32k', 'doubao-pro-4k'],
  openrouter: ['openai/gpt-4o', 'anthropic/claude-3.5-sonnet', 'deepseek/deepseek-chat', 'google/gemini-2.0-flash-001'],
  anthropic: ['claude-opus-4-5', 'claude-sonnet-4-5', 'claude-haiku-4-5', 'claude-3-5-sonnet-20241022'],
};

export const catalogFor = (provider: ProviderId): string[] => [...(PROVIDER_MODEL_CATALOGS[provider] ?? [])];
