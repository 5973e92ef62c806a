// Texts of the theme gallery and the custom colour editor.
export function themeTexts(lang: string) {
  const zh = lang === 'zh';
  return {
    gallery: zh ? '主题配色画廊，使用左右方向键切换' : 'Color theme gallery; use arrow keys to navigate',
    option: (name: string) => (zh ? '选择' + name + '配色' : 'Select ' + name + ' colors'),
    previous: zh ? '上一个配色' : 'Previous colors',
    next: zh ? '下一个配色' : 'Next colors',
    loading: zh ? '加载主题中…' : 'Loading themes...',
    jump: zh ? '快速跳转主题配色' : 'Jump to color theme',
    colours: zh
      ? { background: '背景', foreground: '文字', accent: '强调', muted: '次要文字' }
      : { background: 'Background', foreground: 'Text', accent: 'Accent', muted: 'Secondary text' },
  };
}
