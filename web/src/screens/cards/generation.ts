// Making cards by model: the system prompt, the reply parsers and the models on offer.
import { cleanModelReply } from '../../services/llm/replyCleaners';
import type { LlmConfig, ProviderConfigs, ProviderId } from '../../services/llm/types';
import { cardToneById, type CardCopy, type CardSection } from './vocabulary';

export const MAX_CARDS = 10;
export const MAX_SECTIONS = 6;
export const MAX_HIGHLIGHTS = 1000;
export const DEFAULT_EXTRA_INSTRUCTIONS = '忠于原文，语言简洁有力，避免夸张和虚构。';

const REPLY_SKELETON = '{"highlights":"","cards":[{"title":"","subtitle":"","sections":[{"heading":"","body":""}],"footer":""}]}';

export interface CardPromptOptions {
  lang: string;
  toneId: string;
  density: number;
  minCount: number;
  extra: string;
}

export function buildCardSystemPrompt({ lang, toneId, density, minCount, extra }: CardPromptOptions): string {
  const tone = cardToneById(toneId);
  const d = density.toFixed(2);
  const more = extra.trim();
  const lines =
    lang === 'zh'
      ? [
          '你是专业社交媒体卡片编辑。根据素材的篇幅、主题数量和信息结构，自主决定最合适的卡片页数。',
          '文案风格：' + tone.zh + '。具体要求：' + tone.zhRule,
          '目标信息密度：' + d + '。该风格仅约束文案的行文与表达，不要输出任何视觉、配色或排版建议。',
          '严格忠于素材，不添加素材中没有的事实。标题 6-18 字，副标题不超过 28 字。',
          '生成 ' +
            minCount +
            '-10 张卡片。每张聚焦一个可独立表达的主题或角度，不要为增加页数重复或稀释内容；每张包含 2-6 个正文段落，每段 heading 2-8 字，body 24-60 字，确保观点、依据和结论表达完整。',
          '先将素材梳理为一段素材要点，按实际卡片数量充分展开但不超过 1000 字，用于清楚说明整组卡片的核心主题、关键背景、各张卡片分别解决的问题或表达的重点，以及它们之间的逻辑关系；按卡片顺序概括，但不要机械重复卡片标题。',
          '仅返回 JSON 对象，不要解释：' + REPLY_SKELETON,
          more ? '用户补充要求：' + more : '',
        ]
      : [
          'You are a professional social media card editor. Decide the most suitable card count from the source length, number of themes, and information structure.',
          'Writing style: ' + tone.en + '. Requirements: ' + tone.enRule,
          'Target information density: ' + d + '. This style applies only to writing and expression; do not output visual, color, or layout suggestions.',
          'Stay faithful to the source and invent no facts. Use concise but informative English titles and subtitles.',
          'Generate ' +
            minCount +
            '-10 cards. Each card must focus on one distinct theme or angle; do not repeat or dilute content merely to increase the count. Each card must contain 2-6 sections, with headings of 2-8 words and bodies of 24-60 words that fully express the point, support, and conclusion.',
          'First organize the source into key points of no more than 1,000 characters, expanding as needed for the actual card count. Cover the full card set: the core theme, essential context, each card\'s focus, and the logical relationship between cards. Summarize in card order without mechanically repeating titles.',
          'Return only this JSON object with English content: ' + REPLY_SKELETON,
          more ? 'Additional user instructions: ' + more : '',
        ];
  return lines.filter((line) => line !== '').join('\n');
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const textOr = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

export const MISSING_CARDS = '模型未返回卡片数组';
export const MISSING_TITLE_OR_SECTIONS = '模型返回内容缺少标题或正文段落';
export const MISSING_HIGHLIGHTS = '模型返回内容缺少素材要点';

export function normalizeCardCopy(raw: unknown): CardCopy {
  const sections: CardSection[] = [];
  if (isObject(raw) && Array.isArray(raw.sections)) {
    for (const entry of raw.sections) {
      if (!isObject(entry) || typeof entry.heading !== 'string' || typeof entry.body !== 'string') continue;
      const heading = entry.heading.trim();
      const body = entry.body.trim();
      if (heading !== '' && body !== '') sections.push({ heading, body });
    }
  }
  if (!isObject(raw) || typeof raw.title !== 'string' || raw.title.trim() === '' || sections.length === 0) {
    throw new Error(MISSING_TITLE_OR_SECTIONS);
  }
  return {
    title: raw.title.trim(),
    subtitle: textOr(raw.subtitle),
    sections: sections.slice(0, MAX_SECTIONS),
    footer: textOr(raw.footer),
  };
}

/** The text from the first `open` to the last `close`, or null when there is no such span. */
function span(text: string, open: string, close: string): string | null {
  const start = text.indexOf(open);
  const end = text.lastIndexOf(close);
  return start >= 0 && end > start ? text.slice(start, end + 1) : null;
}

export function parseCardsReply(reply: string, min: number, max: number): CardCopy[] {
  const cleaned = cleanModelReply(reply);
  const json = span(cleaned, '{', '}') ?? span(cleaned, '[', ']') ?? cleaned;
  const value: unknown = JSON.parse(json);
  const list = Array.isArray(value) ? value : isObject(value) ? value.cards : undefined;
  if (!Array.isArray(list)) throw new Error(MISSING_CARDS);
  const cards = list.map(normalizeCardCopy);
  if (cards.length < min) throw new Error('模型返回了 ' + cards.length + ' 张卡片，至少需要 ' + min + ' 张');
  if (cards.length > max) throw new Error('模型返回了 ' + cards.length + ' 张卡片，最多允许 ' + max + ' 张');
  return cards;
}

export function parseHighlightsReply(reply: string): string {
  const cleaned = cleanModelReply(reply);
  const value: unknown = JSON.parse(span(cleaned, '{', '}') ?? cleaned);
  const highlights = isObject(value) ? value.highlights : undefined;
  if (typeof highlights !== 'string' || highlights.trim() === '') throw new Error(MISSING_HIGHLIGHTS);
  return Array.from(highlights.trim()).slice(0, MAX_HIGHLIGHTS).join('');
}

// --- models --------------------------------------------------------------------------------

export interface ModelOption {
  provider: ProviderId;
  model: string;
}

export const modelKey = (option: ModelOption): string => option.provider + '::' + option.model;

const filled = (text: string | undefined): boolean => typeof text === 'string' && text.trim() !== '';

function providerUsable(provider: string, apiKey: string | undefined, baseUrl: string | undefined): boolean {
  if (provider === 'ollama') return true;
  if (provider === 'anthropic' || provider === 'copilot') return filled(apiKey);
  return filled(apiKey) && filled(baseUrl);
}

export function cardModelOptions(llmConfig: LlmConfig, providerConfigs: ProviderConfigs): ModelOption[] {
  const options: ModelOption[] = [];
  if (providerUsable(llmConfig.provider, llmConfig.apiKey, llmConfig.baseUrl) && filled(llmConfig.model)) {
    options.push({ provider: llmConfig.provider, model: llmConfig.model.trim() });
  }
  for (const [provider, config] of Object.entries(providerConfigs)) {
    if (!config || !providerUsable(provider, config.apiKey, config.baseUrl)) continue;
    for (const model of [config.model, ...(config.pinnedModels ?? []), ...(config.models ?? [])]) {
      if (typeof model === 'string' && model.trim() !== '') options.push({ provider: provider as ProviderId, model });
    }
  }
  const seen = new Set<string>();
  return options.filter((option) => {
    const key = modelKey(option);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

/** The selected key after the options or the current model changed. */
export function selectModelKey(options: ModelOption[], llmConfig: Pick<LlmConfig, 'provider' | 'model'>, selected: string): string {
  const keys = options.map(modelKey);
  if (selected !== '' && keys.includes(selected)) return selected;
  const current = modelKey({ provider: llmConfig.provider, model: llmConfig.model });
  if (keys.includes(current)) return current;
  return keys[0] ?? '';
}

/** Splits a model key at its first "::"; the model id may hold "::" itself. */
export function splitModelKey(key: string): { provider: string; model: string } {
  const at = key.indexOf('::');
  return at < 0 ? { provider: key, model: '' } : { provider: key.slice(0, at), model: key.slice(at + 2) };
}
