import { describe, expect, it } from 'vitest';
import { applyLineFormat, insertImageLine, insertRule, wrapSelection, type LineFormat } from './editing';
import { changedStretch } from './undoableEdit';

const selected = (e: { text: string; selectionStart: number; selectionEnd: number }) => e.text.slice(e.selectionStart, e.selectionEnd);

describe('wrapSelection', () => {
  it('inserts the placeholder between the marks on an empty selection and selects it', () => {
    const e = wrapSelection('ab', 1, 1, '**', '**', '粗体文字');
    expect(e.text).toBe('a**粗体文字**b');
    expect(selected(e)).toBe('粗体文字');
    expect(e.selectionStart).toBe(3);
  });

  it('wraps a selected word and keeps it selected', () => {
    const e = wrapSelection('say hello now', 4, 9, '**', '**', '粗体文字');
    expect(e.text).toBe('say **hello** now');
    expect(selected(e)).toBe('hello');
  });

  it('link: prefix "[" and suffix "](https://)" around the placeholder', () => {
    const e = wrapSelection('', 0, 0, '[', '](https://)', '链接文字');
    expect(e.text).toBe('[链接文字](https://)');
    expect([e.selectionStart, e.selectionEnd]).toEqual([1, 5]);
  });
});

describe('applyLineFormat', () => {
  const cases: { name: string; text: string; s: number; e: number; kind: LineFormat; want: string }[] = [
    { name: 'h2 replaces a list marker', text: '- item', s: 2, e: 2, kind: 'h2', want: '## item' },
    { name: 'body removes a level-3 marker', text: '### title', s: 0, e: 0, kind: 'body', want: 'title' },
    { name: 'h1 on an empty line', text: 'a\n\nb', s: 2, e: 2, kind: 'h1', want: 'a\n# 正文内容\nb' },
    { name: 'h1 on an empty text', text: '', s: 0, e: 0, kind: 'h1', want: '# 正文内容' },
    { name: 'ordered counts the blank line', text: 'x\n\ny', s: 0, e: 4, kind: 'ordered', want: '1. x\n\n3. y' },
    { name: 'quote over two lines, only those lines', text: 'top\none\ntwo\nend', s: 5, e: 9, kind: 'quote', want: 'top\n> one\n> two\nend' },
    { name: 'unordered replaces a numbered marker', text: '2、 step', s: 0, e: 0, kind: 'unordered', want: '- step' },
    { name: 'quote replaces a quote marker', text: '> said', s: 0, e: 0, kind: 'quote', want: '> said' },
    { name: 'whitespace-only line stays as it is', text: 'a\n   \nb', s: 0, e: 7, kind: 'h3', want: '### a\n   \n### b' },
    { name: 'caret at 0 of a text starting with a line break', text: '\nsecond', s: 0, e: 0, kind: 'h1', want: '# 正文内容\nsecond' },
    { name: 'four leading spaces are not a marker', text: '    - x', s: 0, e: 0, kind: 'h2', want: '##     - x' },
  ];
  it.each(cases)('$name', ({ text, s, e, kind, want }) => {
    const edit = applyLineFormat(text, s, e, kind);
    expect(edit.text).toBe(want);
  });

  it('selects the whole new block', () => {
    const edit = applyLineFormat('top\none\ntwo', 5, 9, 'ordered');
    expect(selected(edit)).toBe('1. one\n2. two');
  });
});

describe('insertRule', () => {
  it('breaks a line when the caret is inside it; caret at the start of the second half', () => {
    const e = insertRule('abcd', 2, 2);
    expect(e.text).toBe('ab\n---\ncd');
    expect(e.selectionStart).toBe(7);
    expect(e.text.slice(e.selectionStart)).toBe('cd');
  });

  it('at the start of a line inserts only the rule line', () => {
    const e = insertRule('ab\ncd', 3, 3);
    expect(e.text).toBe('ab\n---\ncd');
    expect(e.selectionStart).toBe(7);
  });

  it('at the start of the text inserts no leading break', () => {
    expect(insertRule('x', 0, 0).text).toBe('---\nx');
  });

  it('replaces a selection', () => {
    expect(insertRule('a SEL b', 2, 5).text).toBe('a \n---\n b');
  });
});

describe('insertImageLine', () => {
  const ref = 'qv-image://0f8fad5b-d9cb-469f-a165-70867728950e';
  it('in the middle of a line: a blank line before and after', () => {
    const e = insertImageLine('abcd', 2, 2, '图', ref);
    expect(e.text).toBe('ab\n\n![图](' + ref + ')\n\ncd');
    expect(e.text.slice(e.selectionStart)).toBe('cd');
  });

  it('at the end of the text: one line break after', () => {
    expect(insertImageLine('ab\n', 3, 3, 'x', ref).text).toBe('ab\n![x](' + ref + ')\n');
    expect(insertImageLine('ab', 2, 2, 'x', ref).text).toBe('ab\n\n![x](' + ref + ')\n');
  });

  it('before a line break: no blank line after', () => {
    expect(insertImageLine('a\n\nb', 2, 2, 'x', ref).text).toBe('a\n![x](' + ref + ')\n\nb');
  });

  it('on an empty text', () => {
    const e = insertImageLine('', 0, 0, 'x', ref);
    expect(e.text).toBe('![x](' + ref + ')\n');
    expect(e.selectionStart).toBe(e.text.length);
  });
});

describe('changedStretch', () => {
  const cases: { name: string; before: string; after: string; want: [number, number, string] }[] = [
    { name: 'a wrap replaces the wrapped word', before: 'one two', after: 'one **two**', want: [4, 7, '**two**'] },
    { name: 'a removed marker is a deletion', before: '## abc', after: 'abc', want: [0, 3, ''] },
    { name: 'an insertion in the middle', before: 'ab', after: 'a---\nb', want: [1, 1, '---\n'] },
    { name: 'the same text changes nothing', before: 'same', after: 'same', want: [4, 4, ''] },
    { name: 'a repeated letter is shared once', before: 'aa', after: 'aaa', want: [2, 2, 'a'] },
    { name: 'from empty', before: '', after: '# 正文内容', want: [0, 0, '# 正文内容'] },
    { name: 'an emoji sharing its first half is replaced whole', before: 'a\u{1F600}b', after: 'a\u{1F601}b', want: [1, 3, '\u{1F601}'] },
    { name: 'an emoji sharing its second half is replaced whole', before: '\u{1F600}', after: '\u{1F200}', want: [0, 2, '\u{1F200}'] },
  ];
  it.each(cases)('$name', ({ before, after, want }) => {
    const { start, end, insert } = changedStretch(before, after);
    expect([start, end, insert]).toEqual(want);
    expect(before.slice(0, start) + insert + before.slice(end)).toBe(after);
  });
});
