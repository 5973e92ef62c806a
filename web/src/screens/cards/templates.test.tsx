// @vitest-environment jsdom
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { mountNow, unmountAll, type View } from '../../test/react';
import { CardDecorations, CardStyleBody, extractNumbers, showsStyleComposition } from './templates';
import { CARD_STYLES, type CardCopy, type CardPalette } from './vocabulary';

const PALETTE: CardPalette = { background: '#101010', foreground: '#F0F0F0', accent: '#42D39A', muted: '#888888' };

function copyOf(sections: number, extra: Partial<CardCopy> = {}): CardCopy {
  return {
    title: '标题',
    subtitle: '副标题',
    sections: Array.from({ length: sections }, (_, i) => ({ heading: '要点' + 'ABCDEF'[i], body: '说明' + 'ABCDEF'[i] })),
    footer: '',
    ...extra,
  };
}

let view: View | null = null;

function render(element: ReactElement): HTMLElement {
  view = mountNow(element);
  return view.container;
}

afterEach(unmountAll);

const body = (style: string, copy: CardCopy, emphasisMode = 'default', palette = PALETTE) =>
  render(<CardStyleBody style={style} copy={copy} palette={palette} titleFont={64} bodyFont={28} emphasisMode={emphasisMode} />);

const sections = (el: HTMLElement) => [...el.querySelectorAll<HTMLElement>('[data-card-section]')];
const sectionsBox = (el: HTMLElement) => el.querySelector<HTMLElement>('[data-card-sections]')!;

describe('CardStyleBody compositions', () => {
  it.each(CARD_STYLES.map((s) => s.id))('draws %s with its own composition, title and every section', (id) => {
    const el = body(id, copyOf(4));
    expect(el.querySelector('[data-card-style]')!.getAttribute('data-card-style')).toBe(id);
    expect(el.querySelector('h2')!.textContent).toBe('标题');
    expect(sections(el)).toHaveLength(4);
    expect(el.textContent).toContain('副标题');
  });

  it('uses the editorial composition for an unknown style', () => {
    expect(body('nope', copyOf(2)).querySelector('[data-card-style]')!.getAttribute('data-card-style')).toBe('editorial');
  });

  it.each(CARD_STYLES.map((s) => s.id))('leaves no subtitle element for an empty subtitle in %s', (id) => {
    const el = body(id, copyOf(3, { subtitle: '' }));
    expect(el.querySelectorAll('p').length).toBe(3);
    expect(el.textContent).not.toContain('[');
    expect(el.querySelector('[data-card-subtitle]')).toBeNull();
  });

  it.each([
    [3, '1fr'],
    [4, '1fr 1fr'],
  ])('swiss with %i sections uses columns %s', (n, columns) => {
    expect(sectionsBox(body('swiss', copyOf(n))).style.gridTemplateColumns).toBe(columns);
  });

  it.each([
    ['chinese', 4, 3, '20px'],
    ['chinese', 5, 2, '12px'],
    ['chinese', 6, 2, '12px'],
    ['wabi', 4, 3, '24px'],
    ['wabi', 5, 2, '14px'],
  ])('%s with %i sections clamps bodies to %i lines with gap %s', (style, n, lines, gap) => {
    const el = body(style, copyOf(n));
    const box = sectionsBox(el);
    expect(box.style.gap).toBe(gap);
    expect(box.style.gridTemplateRows).toBe('repeat(' + n + ', minmax(0, 1fr))');
    for (const p of el.querySelectorAll<HTMLElement>('[data-card-body]')) {
      expect(p.style.getPropertyValue('-webkit-line-clamp') || String((p.style as unknown as Record<string, unknown>).WebkitLineClamp)).toBe(
        String(lines),
      );
    }
  });

  it('shows the first character of each chinese heading in its square', () => {
    const el = body('chinese', copyOf(1, { sections: [{ heading: '𠀀字头', body: 'x' }] }));
    expect(sections(el)[0].firstElementChild!.textContent).toBe('𠀀');
  });

  it('colours bauhaus tiles black, red, yellow, black whatever the palette', () => {
    const el = body('bauhaus', copyOf(4), 'default', { ...PALETTE, accent: '#0000FF' });
    expect(sections(el).map((s) => s.style.background)).toEqual([
      'rgb(23, 23, 23)',
      'rgb(201, 54, 43)',
      'rgb(231, 185, 40)',
      'rgb(23, 23, 23)',
    ]);
    expect(sections(el).map((s) => s.firstElementChild!.textContent)).toEqual(['1', '2', '3', '4']);
  });

  it('alternates cyber nodes cyan and magenta, starting with cyan', () => {
    const el = body('cyber', copyOf(3));
    expect(sections(el).map((s) => s.style.borderColor)).toEqual(['rgb(0, 229, 255)', 'rgb(255, 79, 216)', 'rgb(0, 229, 255)']);
    expect(sections(el).map((s) => s.firstElementChild!.firstElementChild!.textContent)).toEqual(['NODE_01', 'NODE_02', 'NODE_03']);
    expect(sectionsBox(el).style.gridTemplateColumns).toBe('1fr 1fr');
  });

  it('shifts every second impressionist row and uses two columns from five sections', () => {
    const el = body('impressionist', copyOf(5));
    expect(sections(el).map((s) => s.style.left)).toEqual(['0px', '28px', '0px', '28px', '0px']);
    expect(sectionsBox(el).style.gridTemplateColumns).toBe('1fr 1fr');
  });

  it('renders raw manual content with empty fields', () => {
    const el = body('editorial', { title: '', subtitle: '', sections: [{ heading: '', body: '' }], footer: '' });
    expect(sections(el)).toHaveLength(1);
  });
});

describe('visual layouts in CardStyleBody', () => {
  it.each(['numbers', 'quote', 'chips', 'contrast'])('layout %s replaces the style composition of any style', (mode) => {
    for (const style of ['editorial', 'swiss', 'chinese']) {
      const el = body(style, copyOf(3), mode);
      expect(el.querySelector('[data-card-style]')).toBeNull();
      expect(el.querySelector('[data-card-layout]')!.getAttribute('data-card-layout')).toBe(mode);
      expect(showsStyleComposition(mode)).toBe(false);
    }
  });

  it('treats an id that names no layout like "default"', () => {
    expect(body('swiss', copyOf(2), 'later-layout').querySelector('[data-card-style]')!.getAttribute('data-card-style')).toBe('swiss');
    expect(showsStyleComposition('default')).toBe(true);
    expect(showsStyleComposition('later-layout')).toBe(true);
    expect(showsStyleComposition('hasOwnProperty')).toBe(true);
  });

  it('puts the first figure large and labels the strip with the next ones', () => {
    const copy = copyOf(3, { title: '增长 35%', sections: [{ heading: '用户', body: '达到 1,200 人' }, ...copyOf(2).sections] });
    const el = body('editorial', copy, 'numbers');
    expect(el.querySelector('[data-card-figure]')!.textContent).toBe('35%');
    expect([...el.querySelectorAll('[data-card-label]')].map((l) => l.textContent)).toEqual(['1,200', '02', '03']);
  });

  it('shows the two-digit section count without figures', () => {
    const el = body('editorial', copyOf(3), 'numbers');
    expect(el.querySelector('[data-card-figure]')!.textContent).toBe('03');
    expect([...el.querySelectorAll('[data-card-label]')].map((l) => l.textContent)).toEqual(['01', '02', '03']);
    expect(el.textContent).toContain('KEY FIGURE / 03');
  });

  it('caps the numbers strip at three columns', () => {
    const strip = (n: number) => body('editorial', copyOf(n), 'numbers').querySelector<HTMLElement>('[data-card-strip]')!;
    expect(strip(1).style.gridTemplateColumns).toBe('repeat(1, 1fr)');
    view?.unmountNow();
    expect(strip(6).style.gridTemplateColumns).toBe('repeat(3, 1fr)');
  });

  it('handles a single section in the manifesto and brutalist layouts', () => {
    let el = body('swiss', copyOf(1), 'quote');
    expect(el.querySelector('[data-card-rest]')!.children).toHaveLength(0);
    expect(el.querySelector('[data-card-statement]')!.textContent).toBe('说明A');
    view?.unmountNow();
    el = body('swiss', copyOf(1), 'contrast');
    const rest = el.querySelector<HTMLElement>('[data-card-rest]')!;
    expect(rest.style.gridTemplateRows).toBe('repeat(1, 1fr)');
    expect([...rest.querySelectorAll('[data-card-label]')].map((l) => l.textContent)).toEqual(['02']);
  });

  it('lists at most four of the rest in the brutalist column, ruling only the first three', () => {
    const el = body('editorial', copyOf(6), 'contrast');
    const items = sections(el.querySelector<HTMLElement>('[data-card-rest]')!);
    expect(items.map((s) => s.querySelector('[data-card-label]')!.textContent)).toEqual(['02', '03', '04', '05']);
    expect(items.map((s) => s.style.borderBottomStyle || 'none')).toEqual(['solid', 'solid', 'solid', 'none']);
    expect(el.textContent).toContain('#06');
  });

  it('shows the subtitle as the statement when there is no section, and the fallback footer', () => {
    const el = body('editorial', copyOf(0, { subtitle: '' }), 'contrast');
    expect(el.textContent).toContain('READ / THINK / CREATE');
    view?.unmountNow();
    const quote = body('editorial', copyOf(0), 'quote');
    expect(quote.querySelector('[data-card-statement]')!.textContent).toBe('副标题');
  });

  it('draws the split layout with a lead and at most two more sections', () => {
    const el = body('editorial', copyOf(5), 'chips');
    expect([...el.querySelectorAll('[data-card-label]')].map((l) => l.textContent)).toEqual(['01', '02', '03']);
  });
});

describe('CardDecorations', () => {
  const pieces = (style: string, palette = PALETTE) =>
    [...render(<CardDecorations style={style} palette={palette} />).querySelectorAll<HTMLElement>('[data-card-decoration]')];

  it.each([
    ['editorial', 0],
    ['swiss', 0],
    ['unknown', 0],
    ['chinese', 2],
    ['bauhaus', 3],
    ['wabi', 2],
    ['cyber', 3],
    ['impressionist', 2],
  ])('draws %s with %i ornaments, each placed absolutely', (style, count) => {
    const found = pieces(style);
    expect(found).toHaveLength(count);
    for (const p of found) expect(p.style.position).toBe('absolute');
  });

  it('puts the seal on chinese cards', () => {
    expect(pieces('chinese').find((p) => p.dataset.cardDecoration === 'seal')!.textContent).toBe('雅');
  });

  it('leaves translucent strokes without colour for a palette colour that is not six-digit hex', () => {
    const red = { ...PALETTE, accent: 'red' };
    const chinese = pieces('chinese', red);
    expect(chinese[0].style.border).toBe('');
    expect(chinese[1].style.color).toBe('red');
    view?.unmountNow();
    expect(pieces('chinese')[0].style.borderColor).toBe('rgba(66, 211, 154, 0.4)');
  });
});

describe('extractNumbers', () => {
  const of = (title: string, body = '') => extractNumbers({ title, subtitle: '', sections: [{ heading: '', body }], footer: '' });

  it.each([
    ['35% 然后 1,200', ['35%', '1,200']],
    ['1,234,567', ['1,234', '567']],
    ['３５％ 全角', []],
    ['3.5 和 3.5 再 3.5%', ['3.5', '3.5%']],
    ['没有数字', []],
    ['v2.0.1', ['2.0', '1']],
  ])('finds the figures of %j', (text, figures) => {
    expect(of(text)).toEqual(figures);
  });

  it('reads title, subtitle, headings and bodies in that order', () => {
    const copy: CardCopy = {
      title: '1',
      subtitle: '2',
      sections: [
        { heading: '3', body: '4' },
        { heading: '5', body: '6' },
      ],
      footer: '7',
    };
    expect(extractNumbers(copy)).toEqual(['1', '2', '3', '4', '5', '6']);
  });

  it('keeps fields apart with a space', () => {
    expect(of('12', '34')).toEqual(['12', '34']);
  });
});
