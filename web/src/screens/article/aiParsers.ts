// Reading the models' replies (keywords, tags, titles) and matching phrases in the article.
import { cleanModelReply } from '../../services/llm/replyCleaners';

export interface TitleSuggestion {
  title: string;
  style: string;
  reason: string;
}

const KEYWORD_KEYS = ['keywords', 'keyword', '关键词', '结果', 'result', 'data'];
const ENTRY_SPLIT = /[\n，,；;]/;
const LIST_MARKER = /^\s*(?:[-*•]|\d+[.)、])\s*/;
const LEADING_LABEL = /^\s*(?:关键词|关键短语|标注结果|结果)\s*[:：]\s*/;
const END_QUOTES = /^["'“”‘’]+|["'“”‘’。]+$/g;
const END_STARS = /^\*\*|\*\*$/g;
const QUOTED_PHRASE = /["'“‘]([^"'”’\r\n]{2,40})["'”’]/g;

/** Length in characters (code points), not UTF-16 units. */
export function charLength(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

function pickList(value: unknown): unknown[] {
  if (Array.isArray(value)) return value;
  if (value !== null && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    for (const key of KEYWORD_KEYS) {
      if (!Object.prototype.hasOwnProperty.call(record, key)) continue;
      const member = record[key];
      if (Array.isArray(member)) return member;
      if (typeof member === 'string') return member.split(ENTRY_SPLIT);
    }
  }
  return [];
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

// Numbers and booleans keep their written form; null, objects and nested lists give nothing.
function entryText(entry: unknown): string {
  if (typeof entry === 'string') return entry;
  if (typeof entry === 'number' || typeof entry === 'boolean') return String(entry);
  return '';
}

function cleanEntry(entry: unknown): string {
  return entryText(entry)
    .replace(LIST_MARKER, '')
    .replace(LEADING_LABEL, '')
    .replace(END_QUOTES, '')
    .replace(END_STARS, '')
    .trim();
}

function rawKeywordEntries(text: string): unknown[] {
  const whole = parseJson(text);
  if (whole.ok) return pickList(whole.value);
  let list: unknown[] = [];
  const bracketed = /\[[\s\S]*?\]/.exec(text);
  if (bracketed) {
    const inner = parseJson(bracketed[0]);
    if (inner.ok) list = pickList(inner.value);
  }
  if (list.length > 0) return list;
  const quoted = Array.from(text.matchAll(QUOTED_PHRASE), (m) => m[1]);
  return quoted.length > 0 ? quoted : text.split(ENTRY_SPLIT);
}

/** Phrases of 2 to 40 characters from a keyword reply, first occurrence kept, in order. */
export function parseKeywordList(reply: string): string[] {
  const text = cleanModelReply(reply);
  const seen = new Set<string>();
  const result: string[] = [];
  for (const entry of rawKeywordEntries(text)) {
    const phrase = cleanEntry(entry);
    const length = charLength(phrase);
    if (length < 2 || length > 40 || seen.has(phrase)) continue;
    seen.add(phrase);
    result.push(phrase);
  }
  return result;
}

/** At most five tags of 2 to 20 characters, without leading "#". */
export function parseTagList(reply: string): string[] {
  return parseKeywordList(reply)
    .map((entry) => entry.replace(/^#+\s*/, '').trim())
    .filter((tag) => charLength(tag) >= 2 && charLength(tag) <= 20)
    .slice(0, 5);
}

const textMember = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** At most five title candidates of 4 to 80 characters; throws the parser's error on bad JSON. */
export function parseTitleSuggestions(reply: string): TitleSuggestion[] {
  const text = cleanModelReply(reply);
  const braced = /\{[\s\S]*\}/.exec(text);
  const value: unknown = JSON.parse(braced ? braced[0] : text);
  const titles = value !== null && typeof value === 'object' ? (value as { titles?: unknown }).titles : undefined;
  if (!Array.isArray(titles)) return [];
  const result: TitleSuggestion[] = [];
  for (const entry of titles) {
    if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) continue;
    const record = entry as Record<string, unknown>;
    const title = textMember(record.title).replace(/^#+\s*/, '');
    const length = charLength(title);
    if (length < 4 || length > 80) continue;
    result.push({ title, style: textMember(record.style), reason: textMember(record.reason) });
    if (result.length === 5) break;
  }
  return result;
}

/** The article's words without Markdown marks, on one line; what keywords are matched against. */
export function markdownToPlainText(markdown: string): string {
  return markdown
    .replace(/```[\s\S]*?```/g, ' ')
    .replace(/!\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[([^\]]+)\]\([^)]*\)/g, '$1')
    .replace(/^\s{0,3}(?:#{1,6}|>|[-+*]|\d+[.)])\s+/gm, '')
    .replace(/[*_~`]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

const KEYWORD_LEAD = /^[\s"'“”‘’《》【】[\]()（）]+/;
const KEYWORD_TRAIL = /[\s"'“”‘’《》【】[\]()（），,。！？!?；;：:]+$/;
const SEPARATOR = /[\s，,。！？!?；;：:“”‘’"'《》【】[\]()（）、]/u;

interface NormalisedChar {
  char: string;
  at: number;
  width: number;
}

function normalise(text: string): NormalisedChar[] {
  const result: NormalisedChar[] = [];
  let at = 0;
  for (const char of text) {
    if (!SEPARATOR.test(char)) result.push({ char: char.toLowerCase(), at, width: char.length });
    at += char.length;
  }
  return result;
}

/**
 * The article's own form of a phrase: the phrase itself when it stands verbatim in the plain
 * text, else the first run that equals it once spaces, punctuation and letter case are ignored.
 */
export function matchKeywordInText(plain: string, keyword: string): string | null {
  const cleaned = keyword.replace(LEADING_LABEL, '').replace(KEYWORD_LEAD, '').replace(KEYWORD_TRAIL, '').trim();
  if (charLength(cleaned) < 2) return null;
  if (plain.includes(cleaned)) return cleaned;
  const wanted = normalise(cleaned);
  if (wanted.length < 2) return null;
  const source = normalise(plain);
  outer: for (let i = 0; i + wanted.length <= source.length; i++) {
    for (let j = 0; j < wanted.length; j++) {
      if (source[i + j].char !== wanted[j].char) continue outer;
    }
    const last = source[i + wanted.length - 1];
    return plain.slice(source[i].at, last.at + last.width);
  }
  return null;
}

/** The phrases of a keyword reply that the article holds, in its own form, at most three. */
export function matchedKeywords(plain: string, phrases: string[]): string[] {
  const result: string[] = [];
  for (const phrase of phrases) {
    const match = matchKeywordInText(plain, phrase);
    if (match === null || result.includes(match)) continue;
    result.push(match);
    if (result.length === 3) break;
  }
  return result;
}
