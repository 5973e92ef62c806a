import { describe, expect, it } from 'vitest';
import { replaceArticleTitle } from './articleTitle';
import { applyTagsBlock, normaliseTags, removeTagsBlock, splitTagInput, TAGS_END, TAGS_START } from './tagsBlock';

const block = (line: string) => '\n\n' + TAGS_START + '\n' + line + '\n' + TAGS_END + '\n';

describe('applyTagsBlock', () => {
  it('writes the block form: blank line, markers, escaped tags joined by U+3000', () => {
    expect(applyTagsBlock('正文\n\n', ['人工智能', '效率工具'])).toBe('正文' + block('\\#人工智能\u3000\\#效率工具'));
  });

  it('applying twice leaves exactly one block', () => {
    const once = applyTagsBlock('正文', ['甲乙']);
    const twice = applyTagsBlock(once, ['丙丁']);
    expect(twice).toBe('正文' + block('\\#丙丁'));
  });

  it('no tags removes the block and the blank lines before it', () => {
    expect(applyTagsBlock(applyTagsBlock('正文', ['甲乙']), [])).toBe('正文');
  });

  it('an earlier block is not the final block: only the final one is replaced', () => {
    const text = '开头\n\n' + TAGS_START + '\n\\#旧\n' + TAGS_END + '\n\n中间的正文\n' + block('\\#末尾');
    const got = applyTagsBlock(text, ['新的']);
    expect(got).toBe('开头\n\n' + TAGS_START + '\n\\#旧\n' + TAGS_END + '\n\n中间的正文' + block('\\#新的'));
  });

  it('a marker quoted in the text keeps the text after it', () => {
    const text = '说明：写 `' + TAGS_START + '` 开始标签块。\n\n更多正文' + block('\\#甲乙');
    expect(removeTagsBlock(text)).toBe('说明：写 `' + TAGS_START + '` 开始标签块。\n\n更多正文');
  });

  it('a quoted start marker before the end, without a real block, removes nothing', () => {
    const text = '写 `' + TAGS_START + '` 然后\n' + TAGS_END + '\n';
    expect(removeTagsBlock(text)).toBe(text);
  });

  it('text after the end marker means there is no final block', () => {
    const text = '正文' + block('\\#甲') + '后记\n';
    expect(removeTagsBlock(text)).toBe(text);
    expect(applyTagsBlock(text, ['乙丙'])).toBe('正文' + block('\\#甲') + '后记' + block('\\#乙丙'));
  });

  it('a block whose content holds a second end marker is not taken whole', () => {
    const text = '正文\n' + TAGS_START + '\n\\#甲\n' + TAGS_END + '\n段落\n' + TAGS_END + '\n';
    expect(removeTagsBlock(text)).toBe(text);
  });

  it('an empty block and a block at the very start are found', () => {
    expect(removeTagsBlock('正文\n' + TAGS_START + '\n' + TAGS_END)).toBe('正文');
    expect(removeTagsBlock(TAGS_START + '\n\\#甲\n' + TAGS_END + '\n\n')).toBe('');
  });

  it('stays fast on long runs of blank lines', () => {
    const text = 'a' + '\n'.repeat(200_000) + TAGS_END;
    expect(removeTagsBlock(text)).toBe(text);
  });
});

describe('tag normalising and input splitting', () => {
  it('drops "#", short, long and repeated tags and keeps five', () => {
    expect(normaliseTags(['#人工智能', '##  人工智能', 'a', '长'.repeat(21), ' 写作 ', '一二', '三四', '五六', '七八'])).toEqual([
      '人工智能',
      '写作',
      '一二',
      '三四',
      '五六',
    ]);
  });

  it('splits at runs of 、，,；; and line breaks', () => {
    expect(splitTagInput('人工智能、、效率工具，AI,写作；;排版\n设计')).toEqual(['人工智能', '效率工具', 'AI', '写作', '排版', '设计']);
  });
});

describe('replaceArticleTitle', () => {
  it('replaces the first level-1 heading', () => {
    expect(replaceArticleTitle('# 旧标题\n\n正文\n# 第二个', '  新标题 ')).toBe('# 新标题\n\n正文\n# 第二个');
  });

  it('skips a "# comment" inside fenced code', () => {
    const md = '```bash\n# install the tools\napt-get install x\n```\n\n# 真标题\n正文';
    expect(replaceArticleTitle(md, '新标题')).toBe('```bash\n# install the tools\napt-get install x\n```\n\n# 新标题\n正文');
  });

  it('with only fenced "#" lines, puts the heading first', () => {
    const md = '\n```\n# not a title\n```\n';
    expect(replaceArticleTitle(md, '新标题')).toBe('# 新标题\n\n```\n# not a title\n```\n');
  });

  it('without a heading puts the heading first and a blank line', () => {
    expect(replaceArticleTitle('  \n正文', '标题')).toBe('# 标题\n\n正文');
  });

  it('level-2 headings and "#x" are not titles', () => {
    expect(replaceArticleTitle('## 小节\n#x\n', '标题')).toBe('# 标题\n\n## 小节\n#x\n');
  });

  it('keeps a CR of a CRLF text', () => {
    expect(replaceArticleTitle('# 旧\r\n正文\r\n', '新')).toBe('# 新\r\n正文\r\n');
  });
});
