// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { updateDocument } from '../../src/screens/article/frameUpdate';

const page = (body: string, title = '预览') =>
  `<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n<title>${title}</title>\n<style>body{margin:0}</style>\n</head>\n<body>\n  <div id="content">${body}</div>\n</body>\n</html>`;

const load = (text: string) => new DOMParser().parseFromString(text, 'text/html');
const serialize = (doc: Document) => new XMLSerializer().serializeToString(doc);

const P = (text: string, style = 'color:#333') => `<p style="${style}"><span leaf="">${text}</span></p>`;
const IMG = (src: string) => `<figure><img src="${src}" alt="图"></figure>`;

describe('updateDocument', () => {
  it.each([
    ['a letter typed in the last block', [P('一'), P('二')], [P('一'), P('二三')]],
    ['a block added in the middle', [P('一'), P('三')], [P('一'), P('二'), P('三')]],
    ['blocks removed from the start', [P('一'), P('二'), P('三')], [P('三')]],
    ['a style changed on one block', [P('一'), P('二')], [P('一', 'color:red'), P('二')]],
    ['a picture replaced', [IMG('blob:a'), P('x')], [IMG('blob:b'), P('x')]],
    ['everything new', [P('一')], ['<h1>标题</h1>', '<ul><li>a</li></ul>']],
    ['text left alone between blocks', [P('一'), ' \n ', P('二')], [P('一'), '\n', P('二')]],
    ['to an empty article and back', [P('一')], []],
    ['a deep change inside a list', ['<ul><li><p>a</p><p>b</p></li></ul>'], ['<ul><li><p>a</p><p>bc</p></li></ul>']],
  ])('%s: the document a load of the new page gives', (_label, before, after) => {
    const doc = load(page(before.join('')));
    expect(updateDocument(doc, page(after.join('')))).toBe(true);
    expect(serialize(doc)).toBe(serialize(load(page(after.join('')))));
  });

  it('unchanged blocks are the same nodes afterwards, so their pictures stay loaded', () => {
    const doc = load(page(IMG('blob:a') + P('一') + IMG('blob:b')));
    const [first, , last] = Array.from(doc.getElementById('content')!.children);
    expect(updateDocument(doc, page(IMG('blob:a') + P('一二') + IMG('blob:b')))).toBe(true);
    const now = Array.from(doc.getElementById('content')!.children);
    expect(now[0]).toBe(first);
    expect(now[2]).toBe(last);
  });

  it.each([
    ['another title', page(P('一'), '另一个')],
    ['another root attribute', page(P('一')).replace('lang="zh-CN"', 'lang="en"')],
    ['another doctype', page(P('一')).replace('<!DOCTYPE html>', '')],
    ['a body attribute', page(P('一')).replace('<body>', '<body class="x">')],
    ['a comment after the body', page(P('一')) + '<!-- x -->'],
  ])('%s: nothing is touched and the page has to be loaded', (_label, next) => {
    const doc = load(page(P('一')));
    const before = serialize(doc);
    expect(updateDocument(doc, next)).toBe(false);
    expect(serialize(doc)).toBe(before);
  });
});
