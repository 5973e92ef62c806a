// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { childParts, markupParts, type MarkupPart } from './articleMarkup';

/** A small seeded generator, so that a failing case can be run again. */
function random(seed: number): () => number {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s / 2 ** 32;
  };
}

const pick = <T>(r: () => number, xs: readonly T[]): T => xs[Math.floor(r() * xs.length)];

/** The nodes markup gives inside an element of the body (a p where `inP`), each serialized. */
function parsed(markup: string, inP: boolean): string[] {
  const holder = inP ? 'p' : 'div';
  const doc = new DOMParser().parseFromString(`<!DOCTYPE html><html><head></head><body><${holder} id="h">${markup}</${holder}></body></html>`, 'text/html');
  const h = doc.getElementById('h');
  // Whatever the parser put beside the holder counts too: it must be nothing.
  const extra = Array.from(doc.body.childNodes).filter((n) => n !== h);
  const out = Array.from(h!.childNodes, (n) => new XMLSerializer().serializeToString(n));
  return extra.length === 0 ? out : [...out, 'OUTSIDE:' + extra.length];
}

const TEXTS = ['文字', 'a b', ' ', '\n', '&amp;', '&lt;x&gt;', 'a < b', '<3', '<<1', '1&2', '中'];
const ATTRS = ['', ' style="color:#333;margin:0 0 8px;"', ' leaf=""', " title='a\"b'", " title='a>b'", ' alt="it\'s"', ' alt="a>b"', ' class=x', ' data-x = "1"', ' a=b/', ' = "x"', ' SRC="blob:x"'];

/** Markup of the kind the engine writes: p never in p, a section never in a p. */
function plain(r: () => number, depth: number, inP: boolean): string {
  const out: string[] = [];
  const n = 1 + Math.floor(r() * 3);
  for (let k = 0; k < n; k++) {
    const roll = r();
    if (depth === 0 || roll < 0.3) out.push(pick(r, TEXTS));
    else if (roll < 0.4) out.push('<img src="blob:' + k + '"' + pick(r, ['', '/', ' alt="x"']) + '>');
    else {
      const names = inP ? ['span', 'u'] : ['section', 'p', 'span', 'u'];
      const name = pick(r, names);
      const open = r() < 0.2 ? name.toUpperCase() : name;
      out.push('<' + open + pick(r, ATTRS) + '>' + plain(r, depth - 1, inP || name === 'p') + '</' + name + '>');
    }
  }
  return out.join('');
}

/** Tokens that break the plain kind in one way or another, or only look as if they would. */
const STRAY = ['<p>', '</p>', '<section>', '</span>', '<u>', '<b>', '</b>', '<div>', '<br>', '<!-- c -->', '<?x>', '</>', '</ x>', '<p/>', '<span/>', '<table>', '<li>', '<', '</', '<span title="', '<img', '<a href=x>', '<script>x</script>', '<style>p{}</style>', '<textarea>'];

function mutate(r: () => number, markup: string): string {
  const at = Math.floor(r() * (markup.length + 1));
  return markup.slice(0, at) + pick(r, STRAY) + markup.slice(at);
}

/** Parts tile the stretch, and each parses alone into exactly the node the whole gives in its place. */
function expectFaithful(markup: string, parts: MarkupPart[], inP: boolean, from = 0, to = markup.length) {
  let at = from;
  for (const part of parts) {
    expect(part.start).toBe(at);
    at = part.end;
  }
  expect(at).toBe(to);
  const alone = parts.flatMap((part) => {
    const nodes = parsed(markup.slice(part.start, part.end), inP);
    expect(nodes).toHaveLength(1);
    return nodes;
  });
  expect(alone).toEqual(parsed(markup.slice(from, to), inP));
}

describe('markupParts', () => {
  it('reads every article of the plain kind, and its parts parse alone as they do in place, at every depth', () => {
    for (let seed = 1; seed <= 300; seed++) {
      const r = random(seed);
      const inP = seed % 5 === 0;
      const markup = plain(r, 4, inP);
      const parts = markupParts(markup, 0, markup.length, inP);
      expect(parts, markup).not.toBeNull();
      expectFaithful(markup, parts!, inP);
      // One level down, through the kept reading of each element's inside.
      for (const part of parts!) {
        const inner = childParts(markup, part, inP);
        if (part.open < 0 || part.close === part.end) expect(inner).toBeNull();
        else expectFaithful(markup, inner!, inP || /^<p[\s>/]/i.test(markup.slice(part.start)), part.open, part.close);
      }
    }
  });

  it('markup with a stray token is either refused or still read faithfully', () => {
    let refused = 0;
    let read = 0;
    for (let seed = 1; seed <= 400; seed++) {
      const r = random(seed);
      const markup = mutate(r, plain(r, 3, false));
      const parts = markupParts(markup);
      if (parts === null) refused++;
      else {
        read++;
        expectFaithful(markup, parts, false);
      }
    }
    // Both ways are taken: most stray tokens break the kind, some (a '<' in text) do not.
    expect(refused).toBeGreaterThan(0);
    expect(read).toBeGreaterThan(0);
  });

  it.each([
    ['a comment', '<p>a</p><!-- x -->'],
    ['an element the engine does not write', '<p>a<b>b</b></p>'],
    ['a p inside a p', '<p>a<span><p>b</p></span></p>'],
    ['a section inside a p', '<p><section>a</section></p>'],
    ['an end tag of another element', '<p><span>a</p></span>'],
    ['an element left open', '<section><p>a</p>'],
    ['an end tag with nothing open', 'a</span>'],
    ['a self-closing span', '<p><span/>a</p>'],
    ['a tag that never ends', '<p title="a>b</p>'],
    ['an end tag of a void element', '<p><img src="x"></img></p>'],
    ['a bogus comment', '<p>a</p></ x>'],
  ])('%s: refused', (_label, markup) => {
    expect(markupParts(markup)).toBeNull();
  });

  it('a p is refused inside a stretch read as standing in a p, and read where it is not', () => {
    expect(markupParts('<p>a</p>', 0, 8, true)).toBeNull();
    expect(markupParts('<p>a</p>', 0, 8, false)).toHaveLength(1);
  });

  it('text, elements and void elements are told apart, with where their insides lie', () => {
    const markup = 'x<p style="a">y</p><img src="b">z';
    expect(markupParts(markup)!.map(({ start, end, open, close }) => [start, end, open, close])).toEqual([
      [0, 1, -1, -1],
      [1, 19, 14, 15],
      [19, 32, 32, 32],
      [32, 33, -1, -1],
    ]);
  });
});
