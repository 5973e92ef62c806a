// Picking a picture: type and size checks, then a GIF as it is or any other image redrawn as
// a JPEG no longer than 1920 px on its longer side.
import { pickBrowserFile } from './textFiles';

export const IMAGE_FILE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
export const DEFAULT_MAX_IMAGE_BYTES = 8 * 1024 * 1024;
export const MAX_IMAGE_SIDE_PX = 8192;
export const MAX_IMAGE_PIXELS = 40_000_000;
export const MAX_GIF_BYTES = 2 * 1024 * 1024;
const MAX_OUTPUT_SIDE_PX = 1920;
const JPEG_QUALITY = 0.88;

const MIB = 1024 * 1024;

export interface PickedImage {
  name: string;
  dataUrl: string;
}

export function formatFileSize(bytes: number): string {
  if (bytes < MIB) return Math.ceil(bytes / 1024) + ' KB';
  return (bytes / MIB).toFixed(1) + ' MB';
}

/** The display name of a picked file: no extension, no brackets or parentheses. */
export function pickedImageName(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  const base = dot > 0 ? fileName.slice(0, dot) : dot === 0 ? '' : fileName;
  const cleaned = base.replace(/[[\]()]/g, '').trim();
  return cleaned === '' ? '图片' : cleaned;
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('读取图片失败'));
    reader.onerror = () => reject(new Error('读取图片失败'));
    reader.readAsDataURL(file);
  });
}

export async function prepareImageDataUrl(file: File): Promise<string> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new Error('图片无法解码，文件格式可能不正确或文件已损坏');
  }
  try {
    const { width, height } = bitmap;
    if (!(width >= 1) || !(height >= 1)) throw new Error('无法识别图片尺寸，文件可能已损坏');
    if (width > MAX_IMAGE_SIDE_PX || height > MAX_IMAGE_SIDE_PX) {
      throw new Error('图片尺寸为 ' + width + '×' + height + 'px，单边不能超过 ' + MAX_IMAGE_SIDE_PX + 'px');
    }
    if (width * height > MAX_IMAGE_PIXELS) {
      throw new Error('图片尺寸为 ' + width + '×' + height + 'px，总像素不能超过 4000 万');
    }
    if (file.type === 'image/gif') {
      // Redrawing would drop the animation, so a GIF is kept byte for byte.
      if (file.size > MAX_GIF_BYTES) {
        throw new Error('GIF 动图大小为 ' + formatFileSize(file.size) + '，不能超过 2 MB');
      }
      return await readAsDataUrl(file);
    }
    const scale = Math.min(1, MAX_OUTPUT_SIDE_PX / Math.max(width, height));
    const w = Math.max(1, Math.round(width * scale));
    const h = Math.max(1, Math.round(height * scale));
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    if (!ctx) throw new Error('无法处理图片');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, w, h);
    ctx.drawImage(bitmap, 0, 0, w, h);
    return canvas.toDataURL('image/jpeg', JPEG_QUALITY);
  } finally {
    bitmap.close?.();
  }
}

/** Checks a picked file and prepares it; throws with the user-facing text. */
export async function checkAndPrepareImage(file: File, maxBytes: number = DEFAULT_MAX_IMAGE_BYTES): Promise<PickedImage> {
  if (!IMAGE_FILE_TYPES.includes(file.type)) {
    throw new Error('不支持 ' + (file.type || '未知') + ' 格式，仅支持 PNG、JPEG、GIF 和 WebP');
  }
  if (file.size === 0) throw new Error('图片文件为空');
  if (file.size > maxBytes) {
    throw new Error('图片大小为 ' + formatFileSize(file.size) + '，不能超过 ' + Math.round(maxBytes / MIB) + ' MB');
  }
  let dataUrl: string;
  try {
    dataUrl = await prepareImageDataUrl(file);
  } catch (error) {
    const message = error instanceof Error ? error.message : '';
    throw new Error(message || '读取图片失败', { cause: error });
  }
  return { name: pickedImageName(file.name), dataUrl };
}

/** A prepared picture the user picked, or null when the picker was cancelled. */
export function pickImageFile(maxBytes: number = DEFAULT_MAX_IMAGE_BYTES): Promise<PickedImage | null> {
  return pickBrowserFile(IMAGE_FILE_TYPES.join(','), (file) => checkAndPrepareImage(file, maxBytes));
}
