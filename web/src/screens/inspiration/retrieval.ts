// Knowledge retrieval: the prompt's embedding from an Ollama server and the closest passages.
import type { KnowledgeChunk } from './contextStores';

export interface EmbeddingSettings {
  baseUrl: string;
  model: string;
}

export const DEFAULT_EMBEDDING_BASE_URL = 'http://localhost:11434';
export const DEFAULT_EMBEDDING_MODEL = 'nomic-embed-text';
export const KNOWLEDGE_TOP_K = 5;

export function embeddingUrl(baseUrl: string): string {
  return baseUrl.replace(/\/v1\/?$/, '') + '/api/embed';
}

function numbers(value: unknown): number[] {
  return Array.isArray(value) ? value.filter((x): x is number => typeof x === 'number' && Number.isFinite(x)) : [];
}

/** The vector of an /api/embed reply: the first embedding, unwrapped once more when nested. */
export function vectorOfReply(reply: unknown): number[] {
  const list = (reply as { embeddings?: unknown } | null)?.embeddings;
  if (!Array.isArray(list)) return [];
  const first: unknown = list[0];
  if (Array.isArray(first) && Array.isArray(first[0])) return numbers(first[0]);
  return numbers(first);
}

export async function embedText(text: string, settings: EmbeddingSettings): Promise<number[]> {
  const response = await fetch(embeddingUrl(settings.baseUrl), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ model: settings.model, input: text }),
  });
  if (!response.ok) {
    const body = await response.text().catch(() => '');
    throw new Error('Embedding 失败 HTTP ' + response.status + ': ' + body.slice(0, 200));
  }
  return vectorOfReply(await response.json());
}

export function cosineSimilarity(a: number[], b: number[]): number {
  if (a.length !== b.length || a.length === 0) return 0;
  let dot = 0;
  let na = 0;
  let nb = 0;
  for (let i = 0; i < a.length; i++) {
    dot += a[i] * b[i];
    na += a[i] * a[i];
    nb += b[i] * b[i];
  }
  const norm = Math.sqrt(na) * Math.sqrt(nb);
  return norm === 0 ? 0 : dot / norm;
}

export function topKChunks(query: number[], chunks: KnowledgeChunk[], k = KNOWLEDGE_TOP_K): KnowledgeChunk[] {
  if (query.length === 0 || chunks.length === 0) return [];
  return chunks
    .filter((c) => c.vector.length > 0)
    .map((chunk, index) => ({ chunk, index, score: cosineSimilarity(query, chunk.vector) }))
    .sort((x, y) => y.score - x.score || x.index - y.index)
    .map((s) => s.chunk)
    .slice(0, k);
}
