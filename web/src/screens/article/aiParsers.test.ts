import { describe, expect, it } from 'vitest';
import {
  markdownToPlainText,
  matchedKeywords,
  matchKeywordInText,
  parseKeywordList,
  parseTagList,
  parseTitleSuggestions,
} from './aiParsers';

describe('parseKeywordList', () => {
  const cases: { name: string; reply: string; want: string[] }[] = [
    { name: 'fenced JSON array after a think block', reply: '<think>考虑</think>\n```json\n["排版引擎","分发体积"]\n```', want: ['排版引擎', '分发体积'] },
    { name: 'object under "keywords"', reply: '{"keywords":["甲乙","丙丁"]}', want: ['甲乙', '丙丁'] },
    { name: 'object key order decides, not member order', reply: '{"data":["数据项"],"keyword":"一二，三四"}', want: ['一二', '三四'] },
    { name: 'a key with another kind of value is passed over', reply: '{"keywords":5,"result":["结果项"]}', want: ['结果项'] },
    { name: 'an object without the keys gives nothing', reply: '{"other":["x"]}', want: [] },
    { name: 'a bare number is JSON: no phrases and no fallback', reply: '42', want: [] },
    { name: 'an empty JSON array stands', reply: '[]', want: [] },
    { name: 'prose with straight and Chinese quotes', reply: '我建议标注 "性能优化" 和 “分发体积”。', want: ['性能优化', '分发体积'] },
    { name: 'prose with a bracketed JSON list', reply: '结果如下: ["甲乙", "丙丁"] 以上', want: ['甲乙', '丙丁'] },
    { name: 'split at separators when nothing else', reply: '性能，体积；速度\n引擎', want: ['性能', '体积', '速度', '引擎'] },
    { name: 'list markers, labels, quotes and stars are cleaned', reply: '- 关键词：**性能优化**\n2. 「x」\n3、分发体积。', want: ['性能优化', '「x」', '分发体积'] },
    { name: 'quoted phrases win over splitting', reply: '- 性能优化\n- "分发体积"', want: ['分发体积'] },
    { name: 'length 2 to 40, repeats dropped', reply: JSON.stringify(['a', 'ab', 'ab', 'x'.repeat(40), 'y'.repeat(41)]), want: ['ab', 'x'.repeat(40)] },
    { name: 'numbers keep their written form; null and objects give nothing', reply: '[12, null, {"a":1}, true]', want: ['12', 'true'] },
  ];
  it.each(cases)('$name', ({ reply, want }) => {
    expect(parseKeywordList(reply)).toEqual(want);
  });
});

describe('parseTagList', () => {
  it('drops leading "#", keeps 2 to 20 characters, at most five', () => {
    expect(parseTagList('["#人工智能","## 效率工具","a","' + '长'.repeat(21) + '","内容创作","写作","排版","设计"]')).toEqual([
      '人工智能',
      '效率工具',
      '内容创作',
      '写作',
      '排版',
    ]);
  });
});

describe('parseTitleSuggestions', () => {
  it('reads the braced JSON inside prose and trims the members', () => {
    const reply = '好的：{"titles":[{"title":" # 如何从零写一个排版引擎 ","style":" 稳健准确型 ","reason":"事实"}]} 完';
    expect(parseTitleSuggestions(reply)).toEqual([{ title: '如何从零写一个排版引擎', style: '稳健准确型', reason: '事实' }]);
  });

  it('drops titles under 4 characters and keeps five', () => {
    const titles = [{ title: '三个字' }, ...Array.from({ length: 7 }, (_, i) => ({ title: '标题候选' + i, style: 1 }))];
    const got = parseTitleSuggestions(JSON.stringify({ titles }));
    expect(got).toHaveLength(5);
    expect(got[0]).toEqual({ title: '标题候选0', style: '', reason: '' });
  });

  it('skips entries that are not objects and gives nothing without a titles array', () => {
    expect(parseTitleSuggestions('{"titles":["标题候选甲", null, [1], {"title":"标题候选乙"}]}')).toEqual([
      { title: '标题候选乙', style: '', reason: '' },
    ]);
    expect(parseTitleSuggestions('{"title":"x"}')).toEqual([]);
  });

  it('throws the parser error when there is no JSON', () => {
    expect(() => parseTitleSuggestions('no json here')).toThrow(SyntaxError);
  });
});

describe('markdownToPlainText', () => {
  it('drops fences, marks and markers; keeps alt and link texts', () => {
    const md = '# 标题\n\n> 引言 **粗体**\n\n- 项 ![图一](data:x) [链接](https://a)\n1. 一\n\n```js\ncode()\n```\n~~删~~ `码` _斜_';
    expect(markdownToPlainText(md)).toBe('标题 引言 粗体 项 图一 链接 一 删 码 斜');
  });
});

describe('matchKeywordInText', () => {
  const plain = 'Quorvel 的排版引擎，编译后是单文件。Rust Engine 很快！';
  const cases: { name: string; keyword: string; want: string | null }[] = [
    { name: 'verbatim', keyword: '排版引擎', want: '排版引擎' },
    { name: 'label and brackets cleaned', keyword: '关键词：《排版引擎》', want: '排版引擎' },
    { name: 'loose: spaces and punctuation ignored, source form kept', keyword: '引擎编译后', want: '引擎，编译后' },
    { name: 'loose: letter case ignored', keyword: 'rust engine', want: 'Rust Engine' },
    { name: 'loose: a space missing in the keyword', keyword: 'RustEngine', want: 'Rust Engine' },
    { name: 'too short after cleaning', keyword: '“排”', want: null },
    { name: 'absent', keyword: '数据库', want: null },
    { name: 'only separators apart from one character', keyword: '排，', want: null },
  ];
  it.each(cases)('$name', ({ keyword, want }) => {
    expect(matchKeywordInText(plain, keyword)).toBe(want);
  });

  it('matchedKeywords drops misses and repeated matches and keeps three', () => {
    expect(matchedKeywords(plain, ['排版引擎', '数据库', '排版 引擎', 'Quorvel', '单文件', 'Rust'])).toEqual(['排版引擎', 'Quorvel', '单文件']);
  });
});
