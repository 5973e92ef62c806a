// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { readArticle, updateArticle, updateDocument, type ArticlePage } from './frameUpdate';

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

describe('updateArticle', () => {
  const BEFORE = '<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n<title>预览</title>\n</head>\n<body>\n  <div id="content">';
  const AFTER = '</div>\n</body>\n</html>';
  const at = (article: string, before = BEFORE, after = AFTER): ArticlePage => ({ before, article, after });
  const text = (p: ArticlePage) => p.before + p.article + p.after;
  const S = (inner: string, style = 'margin:0') => `<section style="${style}">${inner}</section>`;
  const L = (t: string) => `<span leaf="">${t}</span>`;
  const PL = (t: string, style = 'color:#333') => `<p style="${style}">${L(t)}</p>`;
  const IMG = (src: string) => `<img src="${src}" alt="图">`;

  /** Loads `from`, reads it, then brings it to each of `steps` in turn, each checked against a load of its own. */
  function walk(from: string, steps: string[]) {
    const doc = load(text(at(from)));
    let shown = readArticle(doc, at(from));
    expect(shown).not.toBeNull();
    for (const step of steps) {
      const next = updateArticle(doc, shown!, at(step));
      expect(next, step).not.toBeNull();
      expect(serialize(doc)).toBe(serialize(load(text(at(step)))));
      shown = next;
    }
  }

  it.each([
    ['a letter typed in the last block', [S(PL('一') + PL('二'))], [S(PL('一') + PL('二三')), S(PL('一') + PL('二三四'))]],
    ['one character replaced by another', [S(PL('一') + PL('a'))], [S(PL('一') + PL('b')), S(PL('二') + PL('b'))]],
    ['a block added in the middle, then removed', [S(PL('一') + PL('三'))], [S(PL('一') + PL('二') + PL('三')), S(PL('一') + PL('三'))]],
    ['blocks removed from the start', [S(PL('一') + PL('二') + PL('三'))], [S(PL('三'))]],
    ['a style changed on one block', [S(PL('一') + PL('二'))], [S(PL('一', 'color:red') + PL('二'))]],
    ['a picture replaced', [S(IMG('blob:a') + PL('x'))], [S(IMG('blob:b') + PL('x'))]],
    ['the wrapping section restyled', [S(PL('一'))], [S(PL('一'), 'margin:1px')]],
    ['two far-apart changes at once', [S(PL('目录') + PL('一') + PL('二') + PL('三'))], [S(PL('目录二') + PL('一') + PL('二') + PL('三四'))]],
    ['a change at the start, then at the end', [S(PL('一') + PL('二'))], [S(PL('零一') + PL('二')), S(PL('零一') + PL('二三')), S(PL('一') + PL('二三'))]],
    ['to an empty article and back', [S(PL('一'))], ['', S(PL('一'))]],
    ['text beside the blocks', [' ' + S(PL('一')) + '\n'], ['\n' + S(PL('一')) + ' x', 'y' + S(PL('一二'))]],
    ['a text node emptied and filled', [S('<p>' + L('a') + '</p>')], [S('<p>' + L('') + '</p>'), S('<p>' + L('b') + '</p>')]],
    ['underlined text', [S('<p>' + L('a') + '<u>b</u></p>')], [S('<p>' + L('a') + '<u>bc</u></p>'), S('<p>' + L('a') + '</p>')]],
    ['character references', [S(PL('a &amp; b'))], [S(PL('a &lt; b')), S(PL('a &lt;&gt; b'))]],
  ])('%s: the document a load of each new page gives', (_label, [from], steps) => {
    walk(from, steps);
  });

  it('many edits of random articles, one after another, each equal to a load of its page', () => {
    let seed = 7;
    const r = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const words = ['一', '二三', 'abc', '&amp;', ' ', ''];
    const block = () => (r() < 0.2 ? IMG('blob:' + Math.floor(r() * 3)) : r() < 0.5 ? PL(words[Math.floor(r() * words.length)]) : S(PL('x') + PL(words[Math.floor(r() * words.length)])));
    for (let round = 0; round < 30; round++) {
      let blocks = Array.from({ length: 1 + Math.floor(r() * 6) }, block);
      const steps: string[] = [];
      for (let k = 0; k < 6; k++) {
        const i = Math.floor(r() * (blocks.length + 1));
        const roll = r();
        if (roll < 0.3) blocks = [...blocks.slice(0, i), block(), ...blocks.slice(i)];
        else if (roll < 0.5 && blocks.length > 0) blocks = blocks.filter((_, j) => j !== i % blocks.length);
        else if (blocks.length > 0) blocks = blocks.map((b, j) => (j === i % blocks.length ? b.replace(/(<span leaf="">)([^<]*)/, (_m, open, t) => open + t + words[Math.floor(r() * words.length)]) : b));
        steps.push(S(blocks.join('')));
      }
      walk(S(PL('start')), steps);
    }
  });

  it('unchanged blocks and the elements around a change are the same nodes afterwards', () => {
    const from = S(IMG('blob:a') + PL('一') + IMG('blob:b'));
    const doc = load(text(at(from)));
    const shown = readArticle(doc, at(from))!;
    const section = doc.getElementById('content')!.firstElementChild!;
    const [first, para, last] = Array.from(section.children);
    expect(updateArticle(doc, shown, at(S(IMG('blob:a') + PL('一二') + IMG('blob:b'))))).not.toBeNull();
    expect(doc.getElementById('content')!.firstElementChild).toBe(section);
    expect(Array.from(section.children)).toEqual([first, para, last]);
    expect(section.children[0]).toBe(first);
    expect(section.children[1]).toBe(para);
    expect(section.children[2]).toBe(last);
  });

  it.each([
    ['another title', at(S(PL('一')), BEFORE.replace('预览', '另一个'))],
    ['markup of another kind', at(S(PL('一') + '<table><tr><td>x</td></tr></table>'))],
    ['a comment', at(S(PL('一')) + '<!-- x -->')],
    ['an element left open', at(S(PL('一')).slice(0, -'</section>'.length))],
  ])('%s: nothing is touched', (_label, next) => {
    const from = at(S(PL('一')));
    const doc = load(text(from));
    const before = serialize(doc);
    expect(updateArticle(doc, readArticle(doc, from)!, next)).toBeNull();
    expect(serialize(doc)).toBe(before);
  });

  it('a document other than the one read is not touched', () => {
    const from = at(S(PL('一')));
    const doc = load(text(from));
    const other = load(text(from));
    expect(updateArticle(other, readArticle(doc, from)!, at(S(PL('二'))))).toBeNull();
    expect(serialize(other)).toBe(serialize(load(text(from))));
  });

  it.each([
    ['text in the shell just before the article', at(S(PL('一')), BEFORE + 'x', AFTER)],
    ['text in the shell just after the article', at(S(PL('一')), BEFORE, ' ' + AFTER)],
    ['an article inside a p', at(PL('一'), BEFORE + '<p>', '</p>' + AFTER)],
    ['an article inside a table cell', at(PL('一'), BEFORE + '<table><tr><td>', '</td></tr></table>' + AFTER)],
    ['a shell that leaves a tag open', at(S(PL('一')), BEFORE + '<div title="', '">' + AFTER)],
    ['an article of another kind', at('<div>' + PL('一') + '</div>')],
  ])('%s: no reading, so the page is parsed whole', (_label, page) => {
    expect(readArticle(load(text(page)), page)).toBeNull();
  });

  it('an article beside shell nodes in its element is found among them', () => {
    const before = BEFORE + '<section>head</section>';
    const after = '<section>tail</section>' + AFTER;
    const from = at(S(PL('一')), before, after);
    const next = at(S(PL('一二')) + S(PL('三')), before, after);
    const doc = load(text(from));
    expect(updateArticle(doc, readArticle(doc, from)!, next)).not.toBeNull();
    expect(serialize(doc)).toBe(serialize(load(text(next))));
  });
});
