import { describe, expect, it } from 'vitest';
import {
  buildCardSystemPrompt,
  cardModelOptions,
  normalizeCardCopy,
  parseCardsReply,
  parseHighlightsReply,
  selectModelKey,
  splitModelKey,
} from './generation';
import { cleanManualCopy } from './useCardGeneration';
import { numberEntry } from './presets';
import type { LlmConfig } from '../../services/llm/types';

const cardJson = (title: string, sections = [{ heading: '要点', body: '正文' }]) => ({ title, subtitle: ' 副 ', sections, footer: 7 });
const reply = (cards: unknown[], highlights: unknown = '整组要点') => JSON.stringify({ highlights, cards });

describe('parseCardsReply', () => {
  it('reads a fenced object after a think block', () => {
    const text = '<think>先想\n一想 {"x":1}</think>\n```json\n' + reply([cardJson(' 标题 ')]) + '\n```';
    expect(parseCardsReply(text, 1, 10)).toEqual([{ title: '标题', subtitle: '副', sections: [{ heading: '要点', body: '正文' }], footer: '' }]);
  });

  it.each([
    ['too few', reply([cardJson('a'), cardJson('b')]), 3, '模型返回了 2 张卡片，至少需要 3 张'],
    ['too many', reply(Array.from({ length: 11 }, (_v, i) => cardJson('c' + i))), 1, '模型返回了 11 张卡片，最多允许 10 张'],
    ['no list', '{"cards": {}}', 1, '模型未返回卡片数组'],
    ['an empty body', reply([cardJson('t', [{ heading: 'h', body: '  ' }])]), 1, '模型返回内容缺少标题或正文段落'],
    ['a blank title', reply([cardJson('  ')]), 1, '模型返回内容缺少标题或正文段落'],
  ])('refuses %s', (_name, text, min, message) => {
    expect(() => parseCardsReply(text, min, 10)).toThrow(message);
  });

  it('finds no list in a bare list of cards: the braces are looked for first', () => {
    expect(() => parseCardsReply(JSON.stringify([cardJson('only')]), 1, 10)).toThrow('模型未返回卡片数组');
    expect(() => parseCardsReply(JSON.stringify([cardJson('a'), cardJson('b')]), 1, 10)).toThrow(SyntaxError);
  });

  it('keeps the first six complete sections', () => {
    const sections = Array.from({ length: 8 }, (_v, i) => ({ heading: 'h' + i, body: 'b' + i }));
    expect(normalizeCardCopy(cardJson('t', [{ heading: 1, body: 'x' }, ...sections] as never)).sections.map((s) => s.heading)).toEqual([
      'h0', 'h1', 'h2', 'h3', 'h4', 'h5',
    ]);
  });
});

describe('parseHighlightsReply', () => {
  it('cuts key points to 1000 code points', () => {
    expect(Array.from(parseHighlightsReply(reply([], '𠀀'.repeat(600) + '字'.repeat(600)))).length).toBe(1000);
  });
  it.each([[''], ['   '], [null]])('refuses blank key points %j', (h) => {
    expect(() => parseHighlightsReply(reply([cardJson('a')], h))).toThrow('模型返回内容缺少素材要点');
  });
});

describe('system prompt', () => {
  it('writes the density with two decimals, the minimum count and the extra line only when given', () => {
    const zh = buildCardSystemPrompt({ lang: 'zh', toneId: 'nope', density: 0.6, minCount: 3, extra: '  ' }).split('\n');
    expect(zh).toHaveLength(7);
    expect(zh[1]).toMatch(/^文案风格：科技。具体要求：/);
    expect(zh[2]).toMatch(/^目标信息密度：0\.60。/);
    expect(zh[4]).toMatch(/^生成 3-10 张卡片。/);
    expect(zh[6]).toBe('仅返回 JSON 对象，不要解释：{"highlights":"","cards":[{"title":"","subtitle":"","sections":[{"heading":"","body":""}],"footer":""}]}');
    const en = buildCardSystemPrompt({ lang: 'en', toneId: 'food', density: 1, minCount: 1, extra: ' more ' }).split('\n');
    expect(en[1]).toMatch(/^Writing style: Food\. Requirements: /);
    expect(en.at(-1)).toBe('Additional user instructions: more');
  });
});

describe('models', () => {
  const llm = (patch: Partial<LlmConfig>): LlmConfig => ({ provider: 'ollama', baseUrl: '', model: '', ...patch });

  it('counts ollama without a key, not custom without one, and puts the current model first', () => {
    const options = cardModelOptions(llm({ provider: 'openai', apiKey: 'k', baseUrl: 'u', model: ' gpt ' }), {
      ollama: { model: 'q', pinnedModels: ['q', ' '], models: ['r'] },
      custom: { baseUrl: 'http://x' },
      openai: { apiKey: 'k', baseUrl: 'u', model: 'gpt' },
    });
    expect(options).toEqual([
      { provider: 'openai', model: 'gpt' },
      { provider: 'ollama', model: 'q' },
      { provider: 'ollama', model: 'r' },
    ]);
  });

  it('keeps a selection that is still offered, else the current model, else the first', () => {
    const options = [{ provider: 'ollama' as const, model: 'a' }, { provider: 'ollama' as const, model: 'b' }];
    expect(selectModelKey(options, { provider: 'ollama', model: 'b' }, 'ollama::a')).toBe('ollama::a');
    expect(selectModelKey(options, { provider: 'ollama', model: 'b' }, 'gone::x')).toBe('ollama::b');
    expect(selectModelKey(options, { provider: 'openai', model: 'z' }, '')).toBe('ollama::a');
    expect(selectModelKey([], { provider: 'openai', model: 'z' }, 'x')).toBe('');
  });

  it('splits a model key at its first separator only', () => {
    expect(splitModelKey('custom::org::model')).toEqual({ provider: 'custom', model: 'org::model' });
  });

  it.each([['0', 1], ['', 1], ['abc', 1], ['4', 4], ['4.4', 4], ['99', 10]])('clamps the count %j to %i', (v, n) => {
    expect(numberEntry(v, { min: 1, max: 10 })).toBe(n);
  });
});

describe('manual form', () => {
  it('trims the copy and keeps only complete sections', () => {
    expect(
      cleanManualCopy({ title: ' T ', subtitle: ' s ', footer: ' f ', sections: [{ heading: ' h ', body: ' b ' }, { heading: 'x', body: ' ' }] }),
    ).toEqual({ title: 'T', subtitle: 's', footer: 'f', sections: [{ heading: 'h', body: 'b' }] });
  });
});
