import { describe, expect, it } from 'vitest';
import { annotationStyleFromTheme, annotationStyleToCss, type AnnotationStyle } from './annotationStyle';
import {
  galleryIndex,
  ringOffset,
  steppedIndex,
  themeGroups,
  thumbnailColors,
  thumbnailFrame,
  thumbnailLook,
  thumbnailPlacement,
  wheelStep,
} from './gallery';
import type { ThemeMetaList } from '../../services/host/wireTypes';

describe('annotation style', () => {
  it('writes the golden CSS with and without underline', () => {
    expect(annotationStyleToCss({ underline: true, bold: true, color: '#A7F3D0' })).toBe(
      'border-bottom:2px solid #A7F3D0;color:#A7F3D0;font-weight:700;',
    );
    expect(annotationStyleToCss({ underline: false, bold: true, color: '#A7F3D0' })).toBe('color:#A7F3D0;font-weight:700;');
    expect(annotationStyleToCss({ underline: false, bold: false, color: 'red' })).toBe('color:red;font-weight:400;');
  });

  it.each<AnnotationStyle>([
    { underline: true, bold: true, color: '#A7F3D0' },
    { underline: false, bold: true, color: '#123456' },
    { underline: true, bold: false, color: 'rgb(1, 2, 3)' },
    { underline: false, bold: false, color: 'teal' },
  ])('round trip %o', (style) => {
    expect(annotationStyleFromTheme({ underline_css: annotationStyleToCss(style), rule_color: '#000000' })).toEqual(style);
  });

  it('reads a theme: colour after a border part, weight threshold 600, no colour part gives rule_color', () => {
    expect(annotationStyleFromTheme({ underline_css: 'border-bottom:1px dashed #111;color: #222 ;font-weight:600', rule_color: '#333' })).toEqual({
      underline: true,
      color: '#222',
      bold: true,
    });
    expect(annotationStyleFromTheme({ underline_css: 'background:#eee;font-weight:500;', rule_color: '#FECACA' })).toEqual({
      underline: false,
      color: '#FECACA',
      bold: false,
    });
  });

  it('"background-color:" is not the colour part', () => {
    expect(annotationStyleFromTheme({ underline_css: 'background-color:#fff;', rule_color: '#abc' }).color).toBe('#abc');
  });
});

const themes = (n: number): ThemeMetaList[] =>
  Array.from({ length: n }, (_, i) => ({ id: (i >= 6 ? 'zuvi-' : '') + 't' + i, name: 'T' + i, primary: '#00000' + (i % 10) }));

describe('gallery geometry', () => {
  it('index of the selected id, or 0', () => {
    expect(galleryIndex(themes(5), 't3')).toBe(3);
    expect(galleryIndex(themes(5), 'nope')).toBe(0);
  });

  it('steps wrap around; no step without themes', () => {
    expect(steppedIndex(21, 1, 22)).toBe(0);
    expect(steppedIndex(0, -1, 22)).toBe(21);
    expect(steppedIndex(0, 1, 0)).toBeNull();
  });

  it('ring offsets: 22 themes show the selected one and two on either side', () => {
    const offsets = Array.from({ length: 22 }, (_, i) => ringOffset(i, 0, 22));
    expect(offsets.slice(0, 3)).toEqual([0, 1, 2]);
    expect(offsets.slice(20)).toEqual([-2, -1]);
    expect(offsets[11]).toBe(11);
    expect(offsets.filter((o) => Math.abs(o) <= 2)).toHaveLength(5);
    expect(ringOffset(3, 2, 5)).toBe(1);
    expect(ringOffset(0, 4, 5)).toBe(1);
  });

  it('placement strings', () => {
    expect(thumbnailPlacement(0, true)).toEqual({
      transform: 'translateX(calc(-50% + 0px)) translateZ(0px) rotateY(0deg) scale(1)',
      zIndex: 10,
      top: 4,
      opacity: 1,
      visible: true,
    });
    expect(thumbnailPlacement(-2, false)).toEqual({
      transform: 'translateX(calc(-50% + -164px)) translateZ(-150px) rotateY(76deg) scale(0.84)',
      zIndex: 8,
      top: 15,
      opacity: 0.72,
      visible: true,
    });
    const hidden = thumbnailPlacement(3, false);
    expect([hidden.opacity, hidden.visible, hidden.zIndex]).toEqual([0, false, 7]);
  });

  it('frames', () => {
    expect(thumbnailFrame(true, '#059669')).toEqual({
      border: '2px solid #059669',
      boxShadow: '0 16px 32px -12px #05966999, 0 0 0 3px #05966922',
    });
    expect(thumbnailFrame(false, '#059669').border).toBe('1px solid rgba(148,163,184,0.35)');
  });

  it('wheel steps ignore small movements', () => {
    expect([wheelStep(9.9), wheelStep(-9), wheelStep(10), wheelStep(-10), wheelStep(120)]).toEqual([0, 0, 1, -1, 1]);
  });

  it('groups base and imagery themes', () => {
    const g = themeGroups(themes(22));
    expect(g.base).toHaveLength(6);
    expect(g.imagery).toHaveLength(16);
  });

  it('thumbnail colours fall back without a detail', () => {
    const entry = { id: 'x', name: 'X', primary: '#111111' };
    expect(thumbnailColors(entry, null)).toEqual({
      primary: '#111111',
      lightBg: '#F8FAFC',
      lightTag: '#111111',
      title: '#111111',
      body: '#475569',
      darkText: '#111111',
    });
  });

  it('looks by id without the imagery prefix', () => {
    expect(thumbnailLook('zuvi-gold-foil')).toEqual({ fluorite: false, paper: true, topRule: false, bottomRule: true });
    expect(thumbnailLook('zuvi-bamboo-slip')).toEqual({ fluorite: false, paper: true, topRule: false, bottomRule: false });
    expect(thumbnailLook('cinnabar').topRule).toBe(true);
    expect(thumbnailLook('zuvi-fluorite').fluorite).toBe(true);
  });
});
