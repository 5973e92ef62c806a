// The card studio's records and fixed tables: writing styles, canvas sizes, card palettes, card
// styles, visual layouts, picture modes, art styles and the sample texts. Other card modules look
// rows up here by id.
import type { CardPalette } from '../../services/files/layoutPresetFile';
import type { LumoraPlanResult } from '../../services/host/wireTypes';

export type { CardPalette } from '../../services/files/layoutPresetFile';

/** One paragraph of a card. */
export interface CardSection {
  heading: string;
  body: string;
}

/** The text of one card. Copies typed by hand may hold empty or untrimmed fields. */
export interface CardCopy {
  title: string;
  subtitle: string;
  /** 1 to 6 entries. */
  sections: CardSection[];
  footer: string;
}

export type ImageDisplayMode = 'floating' | 'background' | 'parchment' | 'end';

/** The picture of one card. */
export interface CardImage {
  /** The picture shown, a data URL (or a local image reference once stored). */
  src: string;
  /** The picture before any restyle. */
  originalSrc: string;
  name: string;
  mode: ImageDisplayMode;
  /** 0.1 to 1. */
  opacity: number;
  /** Width in percent of the card (of the content column for "end"). */
  size: number;
  /** Horizontal centre in percent, 5 to 95. */
  x: number;
  /** Vertical centre in percent, 5 to 95; for "end" the space above the picture in pixels, 0 to 120. */
  y: number;
}

/** One card of the set. */
export interface CardItem {
  copy: CardCopy;
  plan: LumoraPlanResult | null;
  image?: CardImage;
}

export const DEFAULT_CUSTOM_PALETTE: CardPalette = {
  background: '#17202A',
  foreground: '#F8F4E8',
  accent: '#F2B84B',
  muted: '#BCC5C9',
};

// ---------------------------------------------------------------------------------------------
// Writing styles for model-written cards. The first row is the fallback.

export interface CardTone {
  id: string;
  zh: string;
  en: string;
  zhRule: string;
  enRule: string;
}

export const CARD_TONES: readonly CardTone[] = [
  {
    id: 'tech',
    zh: '科技',
    en: 'Technology',
    zhRule: '语言准确、理性、专业；突出原理、机制、功能和趋势，必要术语用通俗语言解释，保持清晰的逻辑递进。',
    enRule:
      'Use precise, rational, professional language. Emphasize mechanisms, functions, and trends; explain necessary terms plainly and maintain clear logical progression.',
  },
  {
    id: 'lifestyle',
    zh: '生活',
    en: 'Lifestyle',
    zhRule: '语言自然、温暖、有场景感；从真实生活体验切入，强调实用建议和情感共鸣，避免空泛说教。',
    enRule:
      'Use natural, warm, scene-driven language grounded in lived experience, practical advice, and emotional resonance without preaching.',
  },
  {
    id: 'finance',
    zh: '财经',
    en: 'Finance',
    zhRule: '语言客观、克制、严谨；突出数据、因果、趋势和风险边界，区分事实与判断，不作无依据的投资承诺。',
    enRule:
      'Use objective, restrained, rigorous language. Emphasize data, causality, trends, and risk boundaries; separate facts from judgments and avoid unsupported promises.',
  },
  {
    id: 'food',
    zh: '美食',
    en: 'Food',
    zhRule: '语言鲜活、有感官细节；突出风味、口感、食材和制作过程，让描述具体可感，同时保留实用信息。',
    enRule: 'Use vivid sensory language emphasizing flavor, texture, ingredients, and preparation while retaining useful information.',
  },
  {
    id: 'travel',
    zh: '旅行',
    en: 'Travel',
    zhRule: '语言生动、有空间和现场感；突出地点特色、路线、体验与实用提示，兼顾感染力和可执行性。',
    enRule: 'Use vivid, place-rich language emphasizing local character, routes, experiences, and practical tips.',
  },
  {
    id: 'quote',
    zh: '金句',
    en: 'Quotes',
    zhRule: '表达凝练、有节奏、有观点张力；围绕一个核心洞察提炼可独立传播的句子，避免陈词滥调和空洞鸡汤。',
    enRule: 'Write concise, rhythmic, insight-led lines that stand alone, avoiding clichés and hollow inspiration.',
  },
  {
    id: 'list',
    zh: '清单',
    en: 'Checklist',
    zhRule: '表达直接、平行、可扫描；按要点或步骤组织信息，每项聚焦一个动作或结论，强调可执行性。',
    enRule:
      'Use direct, parallel, scannable wording organized as points or steps, with each item focused on one action or conclusion.',
  },
  {
    id: 'comparison',
    zh: '对比',
    en: 'Comparison',
    zhRule: '表达中立、对称、条理清楚；使用一致维度比较异同、优缺点和适用场景，最后给出有条件的结论。',
    enRule:
      'Use neutral, symmetrical, structured language comparing options across consistent criteria, trade-offs, and use cases before a conditional conclusion.',
  },
];

/** The tone of that id, or the first row. */
export function cardToneById(id: string): CardTone {
  return CARD_TONES.find((t) => t.id === id) ?? CARD_TONES[0];
}

// ---------------------------------------------------------------------------------------------
// Canvas sizes. Labels and usages are Chinese in both interface languages.

export interface CanvasSize {
  id: string;
  label: string;
  usage: string;
  width: number;
  height: number;
}

export const CANVAS_SIZES: readonly CanvasSize[] = [
  { id: 'square', label: '方形 1:1', usage: '通用配图', width: 1080, height: 1080 },
  { id: 'portrait-3-4', label: '竖版 3:4', usage: '小红书配图', width: 1080, height: 1440 },
  { id: 'portrait-4-5', label: '竖版 4:5', usage: '社交媒体', width: 1080, height: 1350 },
  { id: 'story-9-16', label: '竖屏 9:16', usage: '故事 / 海报', width: 1080, height: 1920 },
  { id: 'landscape-16-9', label: '横版 16:9', usage: '封面 / 视频', width: 1920, height: 1080 },
];

/** The text of a canvas row in the ratio select. */
export const canvasSizeCaption = (size: CanvasSize): string => size.label + ' · ' + size.usage;

/** The row whose sides equal the canvas exactly, if any. */
export function canvasSizeMatching(width: number, height: number): CanvasSize | undefined {
  return CANVAS_SIZES.find((s) => s.width === width && s.height === height);
}

// ---------------------------------------------------------------------------------------------
// The three fixed card palettes (names Chinese in both languages).

export interface CardThemeDef {
  id: string;
  name: string;
  palette: CardPalette;
}

export const CARD_THEMES: readonly CardThemeDef[] = [
  {
    id: 'card-midnight-amber',
    name: '琥珀',
    palette: { background: '#17202A', foreground: '#FFF8E7', accent: '#F2B84B', muted: '#B8C2C8' },
  },
  {
    id: 'card-cobalt-paper',
    name: '钴蓝',
    palette: { background: '#F3F6F8', foreground: '#152238', accent: '#1769AA', muted: '#526577' },
  },
  {
    id: 'card-coral-ink',
    name: '珊瑚',
    palette: { background: '#231F20', foreground: '#FFF5EF', accent: '#F06C5B', muted: '#C8B8B1' },
  },
];

// ---------------------------------------------------------------------------------------------
// Card styles. The first row stands in for an unknown id.

export type CardStyleId = 'editorial' | 'swiss' | 'chinese' | 'bauhaus' | 'wabi' | 'cyber' | 'impressionist';

export interface CardStyleDef {
  id: CardStyleId;
  name: string;
  nameEn: string;
  /** Used when the theme is "family-default". */
  palette: CardPalette;
  fontFamily: string;
  /** Padding of the card frame in pixels. */
  padding: number;
}

export const CARD_STYLES: readonly CardStyleDef[] = [
  {
    id: 'editorial',
    name: '现代简洁',
    nameEn: 'Modern Minimal',
    palette: { background: '#11191D', foreground: '#F4F1E8', accent: '#42D39A', muted: '#AAB7B4' },
    fontFamily: '"Segoe UI", "Microsoft YaHei", sans-serif',
    padding: 84,
  },
  {
    id: 'swiss',
    name: '欧式简洁',
    nameEn: 'European Minimal',
    palette: { background: '#F2F0E9', foreground: '#111718', accent: '#E5442E', muted: '#596263' },
    fontFamily: 'Arial, "Microsoft YaHei", sans-serif',
    padding: 76,
  },
  {
    id: 'chinese',
    name: '中式古典',
    nameEn: 'Chinese',
    palette: { background: '#F2E6CC', foreground: '#332820', accent: '#A7352D', muted: '#75685C' },
    fontFamily: '"STKaiti", "KaiTi", "Songti SC", serif',
    padding: 88,
  },
  {
    id: 'bauhaus',
    name: '包豪斯',
    nameEn: 'Bauhaus',
    palette: { background: '#F4E9CE', foreground: '#171717', accent: '#D43D2F', muted: '#3C4F66' },
    fontFamily: 'Arial, "Microsoft YaHei", sans-serif',
    padding: 70,
  },
  {
    id: 'wabi',
    name: '日式侘寂',
    nameEn: 'Wabi-sabi',
    palette: { background: '#D9D2C2', foreground: '#34342F', accent: '#727A62', muted: '#777267' },
    fontFamily: '"Yu Mincho", "Noto Serif CJK SC", "Songti SC", serif',
    padding: 96,
  },
  {
    id: 'cyber',
    name: '赛博朋克',
    nameEn: 'Cyberpunk',
    palette: { background: '#080B14', foreground: '#E7F9FF', accent: '#00E5FF', muted: '#FF4FD8' },
    fontFamily: 'Consolas, "Microsoft YaHei", monospace',
    padding: 68,
  },
  {
    id: 'impressionist',
    name: '印象派',
    nameEn: 'Impressionist',
    palette: { background: '#E9E2D3', foreground: '#293B55', accent: '#D56767', muted: '#6C6682' },
    fontFamily: 'Georgia, "Songti SC", serif',
    padding: 86,
  },
];

/** The style row of that id, or the first row. */
export function cardStyleById(id: string): CardStyleDef {
  return CARD_STYLES.find((s) => s.id === id) ?? CARD_STYLES[0];
}

// ---------------------------------------------------------------------------------------------
// Visual layouts: "default" is the style's own composition.

export type VisualLayoutId = 'default' | 'numbers' | 'quote' | 'chips' | 'contrast';

export interface VisualLayoutDef {
  id: VisualLayoutId;
  name: string;
  nameEn: string;
}

export const VISUAL_LAYOUTS: readonly VisualLayoutDef[] = [
  { id: 'default', name: '经典编排', nameEn: 'Classic' },
  { id: 'numbers', name: '巨数海报', nameEn: 'Mega metric' },
  { id: 'quote', name: '宣言版式', nameEn: 'Manifesto' },
  { id: 'chips', name: '杂志分屏', nameEn: 'Editorial split' },
  { id: 'contrast', name: '粗野主义', nameEn: 'Brutalist' },
];

/** The only styles that take a visual layout other than "default". */
export const LAYOUT_CAPABLE_STYLES: ReadonlySet<string> = new Set<CardStyleId>(['editorial', 'swiss']);

export const takesVisualLayouts = (styleId: string): boolean => LAYOUT_CAPABLE_STYLES.has(styleId);

// ---------------------------------------------------------------------------------------------
// Picture display modes and restyle targets (labels Chinese in both languages).

export const IMAGE_DISPLAY_MODES: readonly { value: ImageDisplayMode; label: string }[] = [
  { value: 'floating', label: '悬浮配图' },
  { value: 'background', label: '半透明背景' },
  { value: 'parchment', label: '羊皮纸纹理' },
  { value: 'end', label: '末尾插入' },
];

export interface ArtStyle {
  value: string;
  label: string;
  prompt: string;
}

export const ART_STYLES: readonly ArtStyle[] = [
  {
    value: 'sketch',
    label: '铅笔素描',
    prompt:
      'Transform this image into a refined pencil sketch with clear contours, natural graphite shading, and preserved composition. Do not add text.',
  },
  {
    value: 'oil',
    label: '油画',
    prompt:
      'Transform this image into a richly textured oil painting with visible brushwork, balanced colors, and preserved composition. Do not add text.',
  },
  {
    value: 'watercolor',
    label: '水彩画',
    prompt:
      'Transform this image into an elegant watercolor painting with translucent pigments, soft edges, paper texture, and preserved composition. Do not add text.',
  },
];

// ---------------------------------------------------------------------------------------------
// Sample texts.

export const SAMPLE_CARD_SOURCE = [
  'Rust 带来的不只是运行速度，更是一种值得信赖的工程体验。',
  '编译期检查消除了大量内存错误；强类型让大规模重构更加安心；一个构建工具统一了依赖、测试与发布。',
  '建议先完成一个能运行的小项目，再循序渐进地理解所有权、借用和生命周期这些更难的概念。',
].join('\n\n');

export const SAMPLE_CARD_COPY: CardCopy = {
  title: '（示例）一个周末入门 Rust',
  subtitle: '从能运行的小项目开始',
  sections: [
    { heading: '可靠', body: '编译阶段消除常见内存问题' },
    { heading: '清晰', body: '强类型让重构更有把握' },
    { heading: '完整', body: '一个工具统一依赖测试发布' },
  ],
  footer: '',
};
