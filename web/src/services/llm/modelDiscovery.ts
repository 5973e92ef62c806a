// The model list of a provider, asked straight from the page for the settings dialog's
// connection test. Only Ollama, Copilot and SiliconFlow report their failures; an
// OpenAI-compatible list that cannot be had gives the built-in catalog instead.
import { resolveCopilotToken } from './copilotToken';
import { COPILOT_API_BASE_URL } from './llmEndpoints';
import { catalogFor, COPILOT_MODEL_CATALOG, SILICONFLOW_MODELS_URL } from './providerCatalog';
import type { ProviderId } from './types';

export const OLLAMA_DISCOVERY_BASE = 'http://localhost:11434';

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

async function getJson(url: string, headers: Record<string, string>): Promise<{ ok: boolean; status: number; read: () => Promise<unknown> }> {
  const response = await fetch(url, { method: 'GET', headers });
  return { ok: response.ok, status: response.status, read: () => response.json() as Promise<unknown> };
}

const bearer = (token: string): Record<string, string> => ({ Authorization: 'Bearer ' + token });

/** The Ollama root: the base without one final "/v1" or "/v1/". */
export function ollamaRoot(baseUrl: string | undefined): string {
  const base = baseUrl ? baseUrl : OLLAMA_DISCOVERY_BASE;
  return base.replace(/\/v1\/?$/, '');
}

/**
 * The "/models" address below an OpenAI-compatible base. A base that already ends in an API
 * version ("/v1", "/api/v3") gets "/models"; any other gets "/v1/models".
 */
export function openAiModelsUrl(baseUrl: string): string {
  const base = baseUrl.replace(/\/+$/, '');
  return /\/v\d+$/.test(base) ? base + '/models' : base + '/v1/models';
}

/** A Copilot list entry: the segment after "/models/" when it names one, else the text. */
function copilotModelId(candidate: string): string {
  const match = /\/models\/([^/]+)/.exec(candidate);
  return match ? match[1] : candidate;
}

export function copilotModelList(items: unknown[]): string[] {
  const out: string[] = [];
  const add = (value: unknown) => {
    if (typeof value !== 'string' || value === '') return;
    const id = copilotModelId(value);
    if (id !== '' && !out.includes(id)) out.push(id);
  };
  for (const item of items) {
    if (!isRecord(item)) continue;
    add(typeof item.id === 'string' && item.id !== '' ? item.id : item.name);
  }
  COPILOT_MODEL_CATALOG.forEach(add);
  return out;
}

function dataIds(reply: unknown): string[] {
  const data = isRecord(reply) ? reply.data : undefined;
  if (!Array.isArray(data)) return [];
  return data.map((item) => (isRecord(item) ? item.id : undefined)).filter((id): id is string => typeof id === 'string' && id !== '');
}

async function ollamaModels(baseUrl: string | undefined): Promise<string[]> {
  const reply = await getJson(ollamaRoot(baseUrl) + '/api/tags', {});
  if (!reply.ok) throw new Error('HTTP ' + reply.status);
  const body = await reply.read();
  const models = isRecord(body) ? body.models : undefined;
  if (!Array.isArray(models)) return [];
  return models.map((m) => (isRecord(m) ? m.name : undefined)).filter((n): n is string => typeof n === 'string');
}

async function copilotModels(apiKey: string | undefined): Promise<string[]> {
  const { token } = await resolveCopilotToken(apiKey ?? '');
  const reply = await getJson(COPILOT_API_BASE_URL + '/models', bearer(token));
  let items: unknown[] = [];
  if (reply.ok) {
    const body = await reply.read();
    if (Array.isArray(body)) items = body;
    else if (isRecord(body) && Array.isArray(body.data)) items = body.data;
  }
  return copilotModelList(items);
}

async function siliconFlowModels(apiKey: string): Promise<string[]> {
  const reply = await getJson(SILICONFLOW_MODELS_URL, bearer(apiKey));
  if (!reply.ok) throw new Error('HTTP ' + reply.status);
  return dataIds(await reply.read());
}

/** The provider's own list, or null when it cannot be had (any failure is silent here). */
async function openAiCompatibleModels(baseUrl: string, apiKey: string | undefined): Promise<string[] | null> {
  try {
    const reply = await getJson(openAiModelsUrl(baseUrl), apiKey ? bearer(apiKey) : {});
    if (!reply.ok) return null;
    const ids = dataIds(await reply.read());
    return ids.length > 0 ? ids : null;
  } catch {
    return null;
  }
}

export async function listProviderModels(provider: ProviderId, baseUrl?: string, apiKey?: string): Promise<string[]> {
  if (provider === 'ollama') return ollamaModels(baseUrl);
  if (provider === 'copilot') return copilotModels(apiKey);
  if (provider === 'siliconflow' && apiKey) return siliconFlowModels(apiKey);
  if (baseUrl && (apiKey || provider === 'custom')) {
    const own = await openAiCompatibleModels(baseUrl, apiKey);
    if (own) return own;
  }
  return catalogFor(provider);
}
