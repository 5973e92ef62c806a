// What an amount buys: fixed captions, price brackets, and the model's one-line caption.
import { stripThinkBlocks } from '../../services/llm/replyCleaners';
import type { ChatMessage } from '../../services/llm/types';

type Lang = string;

const SPECIAL: { amount: number; zh: string; en: string }[] = [
  { amount: 11.8, zh: '要要发', en: 'Lucky 118' },
  { amount: 9.9, zh: '一杯瑞幸', en: 'A Luckin coffee' },
  { amount: 35, zh: '一杯星巴克大杯星冰乐', en: 'A grande Starbucks Frappuccino' },
];

const BRACKETS: { below: number; zh: string; en: string }[] = [
  { below: 5, zh: '一根加料烤肠', en: 'An extra topping' },
  { below: 15, zh: '一杯快乐水', en: 'A cold drink' },
  { below: 30, zh: '一顿豪华早餐', en: 'A hearty breakfast' },
  { below: 60, zh: '一张周末电影票', en: 'A movie ticket' },
  { below: 120, zh: '一本睡前读物', en: 'A paperback for the weekend' },
  { below: Infinity, zh: '一顿双人小火锅', en: 'A small feast for two' },
];

export const WAITING_CAPTION = { zh: '等待一个神奇数字', en: 'Waiting for a magic number' };

/** A fixed caption for a few amounts, else the empty text. Chinese for "zh", English otherwise. */
export function specialAmountCaption(amount: number, lang: Lang): string {
  const row = SPECIAL.find((r) => r.amount === amount);
  if (!row) return '';
  return lang === 'zh' ? row.zh : row.en;
}

/** The caption of the amount's price bracket. English for "en", Chinese otherwise. */
export function amountBracketCaption(amount: number, lang: Lang): string {
  const row = BRACKETS.find((r) => amount < r.below) ?? BRACKETS[BRACKETS.length - 1];
  return lang === 'en' ? row.en : row.zh;
}

export function waitingCaption(lang: Lang): string {
  return lang === 'zh' ? WAITING_CAPTION.zh : WAITING_CAPTION.en;
}

const SYSTEM_ZH =
  '你是一个有趣且了解中国日常消费价格的文案高手。根据金额给出一个价格大致相当的具体物品、食物、体验或数字梗。只输出一句不超过18个汉字的结果，不解释，不加引号，不提“元”或“可以买”。避免每次都写咖啡。';
const SYSTEM_EN =
  'Write a playful real-world equivalent for a CNY amount. Output one concrete item, food, experience, or number pun under 8 words. No explanation, quotes, currency, or "can buy". Do not default to coffee.';

/** The model request for an amount's caption: one user message and a system prompt. */
export function captionRequest(amount: number, lang: Lang): { messages: ChatMessage[]; systemPrompt: string } {
  // String() gives the shortest decimal text: 10, 9.9, 0.5.
  const text = String(amount);
  return lang === 'zh'
    ? { messages: [{ role: 'user', content: '金额：' + text + ' 元' }], systemPrompt: SYSTEM_ZH }
    : { messages: [{ role: 'user', content: 'Amount: CNY ' + text }], systemPrompt: SYSTEM_EN };
}

const MAX_CAPTION_UNITS = 36;
const EDGE_RUN = /^[\s*#>`"'“”‘’]+|[\s*#>`"'“”‘’]+$/g;

/** The model's reply as one short caption line. */
export function cleanCaptionReply(text: string): string {
  const unthought = stripThinkBlocks(text);
  const stripped = unthought.replace(EDGE_RUN, '');
  const firstLine = stripped.split('\n')[0].replace(/\r$/, '');
  const unpunctuated = firstLine.replace(/[。.!！]+$/, '');
  let cut = unpunctuated.slice(0, MAX_CAPTION_UNITS);
  // Never end on half of a character outside the basic plane.
  if (cut.length === MAX_CAPTION_UNITS && /[\uD800-\uDBFF]$/.test(cut)) cut = cut.slice(0, -1);
  return cut;
}
