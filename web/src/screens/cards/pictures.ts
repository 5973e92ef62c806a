// Card pictures: reading an uploaded file, the image endpoint, the picture prompt and the
// defaults of a new picture.
import type { LlmConfig, ProviderConfigs, ProviderId } from '../../services/llm/types';
import type { CardCopy, CardImage } from './vocabulary';
import type { CardStudioTexts } from './texts';

export const CARD_IMAGE_TYPES = ['image/jpeg', 'image/png', 'image/webp'];
export const CARD_IMAGE_ACCEPT = CARD_IMAGE_TYPES.join(',');
export const MAX_CARD_IMAGE_BYTES = 12 * 1024 * 1024;
export const MAX_CARD_IMAGE_SIDE = 1800;
export const CARD_IMAGE_QUALITY = 0.86;

export const UNSUPPORTED_IMAGE = '仅支持 JPG、PNG 或 WebP 图片';
export const IMAGE_TOO_LARGE = '图片不能超过 12 MB';
export const CANNOT_PROCESS_IMAGE = '无法处理该图片';

/** The picture size after shrinking: never enlarged, at least 1 pixel a side. */
export function scaledImageSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_CARD_IMAGE_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Whether any pixel of the canvas is not fully opaque. */
export function hasTransparency(ctx: CanvasRenderingContext2D, width: number, height: number): boolean {
  const data = ctx.getImageData(0, 0, width, height).data;
  for (let i = 3; i < data.length; i += 4) if (data[i] < 255) return true;
  return false;
}

/**
 * The canvas as WebP. Where the web view has no WebP encoder (it would give a PNG of several MB),
 * an opaque picture becomes a JPEG at the same quality; one with transparent pixels stays a PNG,
 * as a JPEG would lay it on a ground of its own over the card.
 */
export function encodeCardCanvas(canvas: HTMLCanvasElement, ctx: CanvasRenderingContext2D): string {
  const webp = canvas.toDataURL('image/webp', CARD_IMAGE_QUALITY);
  if (webp.startsWith('data:image/webp')) return webp;
  if (hasTransparency(ctx, canvas.width, canvas.height)) return webp.startsWith('data:image/png') ? webp : canvas.toDataURL('image/png');
  return canvas.toDataURL('image/jpeg', CARD_IMAGE_QUALITY);
}

export async function importCardImage(file: File): Promise<string> {
  if (!CARD_IMAGE_TYPES.includes(file.type)) throw new Error(UNSUPPORTED_IMAGE);
  if (file.size > MAX_CARD_IMAGE_BYTES) throw new Error(IMAGE_TOO_LARGE);
  const bitmap = await createImageBitmap(file);
  try {
    const size = scaledImageSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error(CANNOT_PROCESS_IMAGE);
    ctx.drawImage(bitmap, 0, 0, size.width, size.height);
    bitmap.close?.();
    return encodeCardCanvas(canvas, ctx);
  } finally {
    bitmap.close?.();
  }
}

export const NEW_IMAGE_LAYOUT: Pick<CardImage, 'mode' | 'opacity' | 'size' | 'x' | 'y'> = {
  mode: 'floating',
  opacity: 0.9,
  size: 34,
  x: 72,
  y: 22,
};

export function newCardImage(src: string, name: string, layoutOf?: CardImage): CardImage {
  const layout = layoutOf
    ? { mode: layoutOf.mode, opacity: layoutOf.opacity, size: layoutOf.size, x: layoutOf.x, y: layoutOf.y }
    : NEW_IMAGE_LAYOUT;
  return { src, originalSrc: src, name, ...layout };
}

export interface ImageEndpoint {
  baseUrl: string;
  apiKey: string;
  imageModel: string;
}

export function resolveImageEndpoint(
  llmConfig: LlmConfig,
  providerConfigs: ProviderConfigs,
  texts: Pick<CardStudioTexts, 'imageModelRequired' | 'baseUrlRequired'>,
): ImageEndpoint {
  const provider = llmConfig.imageProvider;
  const imageModel = (llmConfig.imageModel ?? '').trim();
  if (!provider || imageModel === '') throw new Error(texts.imageModelRequired);
  const config = providerConfigs[provider as ProviderId];
  const sameAsText = provider === llmConfig.provider;
  const pick = (own: string | undefined, text: string | undefined): string =>
    (own ?? (sameAsText ? text : undefined) ?? '').trim();
  const baseUrl = pick(config?.baseUrl, llmConfig.baseUrl).replace(/\/$/, '');
  const apiKey = pick(config?.apiKey, llmConfig.apiKey);
  if (baseUrl === '') throw new Error(texts.baseUrlRequired(provider));
  return { baseUrl, apiKey, imageModel };
}

/** The card's text as the picture prompt quotes it; the labels are Chinese in both languages. */
export function cardImageText(copy: CardCopy): string {
  const lines = ['标题：' + copy.title];
  if (copy.subtitle !== '') lines.push('副标题：' + copy.subtitle);
  copy.sections.forEach((s, i) => lines.push(i + 1 + '. ' + s.heading + '：' + s.body));
  return lines.join('\n');
}

export function cardImagePrompt(lang: string, copy: CardCopy): string {
  const text = cardImageText(copy);
  return lang === 'zh'
    ? '只根据下面这一张卡片的内容创作配图。提炼其核心主题，生成构图简洁、有视觉焦点的高质量画面；不要参考其他卡片，不虚构人物、品牌或数据。画面中不要出现文字、字母、数字、水印、边框或界面元素。\n\n当前卡片内容：\n' +
        text
    : 'Create a high-quality illustration for the following social media information card. Use a clear subject, concise composition, and strong visual focus. Represent the meaning accurately without inventing people, brands, or data. Do not include text, letters, numbers, watermarks, borders, or UI elements.\n\nCard content:\n' +
        text;
}

/** The slider ranges of a display mode. */
export function sliderRanges(mode: CardImage['mode']) {
  const end = mode === 'end';
  const wide = mode === 'background' || mode === 'parchment';
  return {
    size: { min: 10, max: wide ? 200 : 90 },
    x: { min: 5, max: 95 },
    y: end ? { min: 0, max: 120 } : { min: 5, max: 95 },
  };
}

/** The x and y of a pointer over the card frame's rectangle, each 5..95 %. */
export function dragPosition(clientX: number, clientY: number, rect: { left: number; top: number; width: number; height: number }) {
  const clamp = (v: number) => Math.min(95, Math.max(5, v));
  return {
    x: clamp(((clientX - rect.left) / rect.width) * 100),
    y: clamp(((clientY - rect.top) / rect.height) * 100),
  };
}
