// The page's one way to a language model: primary model, fallback chain with cool-downs,
// and dispatch to the provider's stream.
import { useMemo } from 'react';
import { resolveCopilotToken } from './copilotToken';
import { streamAnthropicChat, streamOllamaChat } from './directStreams';
import { productWebAddress } from './llmEndpoints';
import { errorMessage } from '../lib/errorText';
import { streamOpenAiCompatibleChat } from './llmRelay';
import {
  isModelUsable,
  pickPrimaryModel,
  resolveProviderApiKey,
  resolveProviderBaseUrl,
  type ChatSettings,
} from './providerResolve';
import { useSettingsStore } from '../stores/settingsStore';
import type { ChatChunk, ChatMessage, FallbackEntry, ProviderId } from './types';

export const COOLDOWN_STEPS_MS = [60_000, 300_000, 1_500_000, 3_600_000];

export const NO_MODEL_CONFIGURED = '未找到可用的模型配置，请先在设置中配置服务商和模型';
export const NO_MODEL_AVAILABLE = '所有模型均不可用';

export interface Cooldown {
  failCount: number;
  coolUntil: number;
}

/** Shared by every call of the page; never stored. */
export const modelCooldowns = new Map<string, Cooldown>();

export const cooldownKey = (pair: FallbackEntry): string => pair.provider + '::' + pair.model;

export function markModelFailed(pair: FallbackEntry, now: number = Date.now()): void {
  const failCount = (modelCooldowns.get(cooldownKey(pair))?.failCount ?? 0) + 1;
  const step = COOLDOWN_STEPS_MS[Math.min(failCount - 1, COOLDOWN_STEPS_MS.length - 1)];
  modelCooldowns.set(cooldownKey(pair), { failCount, coolUntil: now + step });
}

export function isCoolingDown(pair: FallbackEntry, now: number = Date.now()): boolean {
  const record = modelCooldowns.get(cooldownKey(pair));
  return record !== undefined && record.coolUntil > now;
}

function isFallbackEntry(value: unknown): value is FallbackEntry {
  const v = value as FallbackEntry | null;
  return typeof v === 'object' && v !== null && typeof v.provider === 'string' && typeof v.model === 'string';
}

/** The primary pair and then the fallbacks, usable pairs only, each pair once. */
export function buildModelChain(settings: ChatSettings, primary: FallbackEntry): FallbackEntry[] {
  const seen = new Set<string>();
  const chain: FallbackEntry[] = [];
  const fallbacks = Array.isArray(settings.fallbacks) ? settings.fallbacks : [];
  for (const candidate of [primary, ...fallbacks]) {
    if (!isFallbackEntry(candidate)) continue;
    const pair = { provider: candidate.provider, model: candidate.model };
    if (!isModelUsable(settings, pair.provider, pair.model) || seen.has(cooldownKey(pair))) continue;
    seen.add(cooldownKey(pair));
    chain.push(pair);
  }
  return chain;
}

const COPILOT_HEADERS = {
  'editor-version': 'vscode/1.96.0',
  'editor-plugin-version': 'copilot/1.256.0',
  'openai-organization': 'github-copilot',
};

function openRouterHeaders(): Record<string, string> {
  const referer = productWebAddress();
  return referer ? { 'HTTP-Referer': referer, 'X-Title': 'Quorvel' } : { 'X-Title': 'Quorvel' };
}

export async function* streamFromProvider(
  settings: ChatSettings,
  pair: FallbackEntry,
  messages: ChatMessage[],
  systemPrompt?: string,
): AsyncGenerator<ChatChunk> {
  const key = resolveProviderApiKey(settings, pair.provider);
  const baseUrl = resolveProviderBaseUrl(settings, pair.provider) ?? '';
  switch (pair.provider) {
    case 'ollama':
      yield* streamOllamaChat(baseUrl, pair.model, messages, systemPrompt);
      return;
    case 'anthropic':
      yield* streamAnthropicChat(key, pair.model, messages, systemPrompt);
      return;
    case 'copilot': {
      const copilot = await resolveCopilotToken(key ?? '');
      yield* streamOpenAiCompatibleChat(copilot.baseUrl, copilot.token, pair.model, messages, systemPrompt, COPILOT_HEADERS);
      return;
    }
    case 'openrouter':
      yield* streamOpenAiCompatibleChat(baseUrl, key || undefined, pair.model, messages, systemPrompt, openRouterHeaders());
      return;
    default:
      yield* streamOpenAiCompatibleChat(baseUrl, key || undefined, pair.model, messages, systemPrompt);
  }
}

export type StreamChat = (
  messages: ChatMessage[],
  systemPrompt?: string,
  model?: string,
  provider?: ProviderId,
) => AsyncGenerator<ChatChunk>;

/**
 * The chat function over one settings snapshot. The caller pulls chunks and may stop at any
 * time; a stopped stream marks and clears nothing.
 */
export function createStreamChat(settings: ChatSettings): StreamChat {
  return async function* streamChat(messages, systemPrompt, model, provider) {
    const primary = pickPrimaryModel(settings, provider, model);
    if (!primary.model) throw new Error(NO_MODEL_CONFIGURED);
    let lastError: string | null = null;
    for (const pair of buildModelChain(settings, primary)) {
      if (isCoolingDown(pair)) continue;
      let received = false;
      try {
        for await (const chunk of streamFromProvider(settings, pair, messages, systemPrompt)) {
          if (chunk.content !== '' || (chunk.reasoning ?? '') !== '') received = true;
          yield chunk;
        }
      } catch (error) {
        markModelFailed(pair);
        lastError = errorMessage(error);
        // Text already shown cannot be taken back, so no other model may continue it.
        if (received) throw new Error(lastError, { cause: error });
        continue;
      }
      if (received) {
        modelCooldowns.delete(cooldownKey(pair));
        return;
      }
      lastError = pair.provider + '/' + pair.model + ' 返回了空响应';
      markModelFailed(pair);
    }
    throw new Error(lastError ?? NO_MODEL_AVAILABLE);
  };
}

/** `chat` follows the settings store; a call already running keeps the settings it began with. */
export function useLlmChat(): { chat: StreamChat } {
  const llmConfig = useSettingsStore((s) => s.llmConfig);
  const providerConfigs = useSettingsStore((s) => s.providerConfigs);
  const fallbacks = useSettingsStore((s) => s.fallbacks);
  return useMemo(
    () => ({ chat: createStreamChat({ llmConfig, providerConfigs, fallbacks }) }),
    [llmConfig, providerConfigs, fallbacks],
  );
}
