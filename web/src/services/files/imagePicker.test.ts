// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  checkAndPrepareImage,
  formatFileSize,
  pickImageFile,
  pickedImageName,
  prepareImageDataUrl,
} from './imagePicker';

const MIB = 1024 * 1024;

interface Drawn {
  width: number;
  height: number;
  fill?: string;
  draw?: unknown[];
  type?: string;
  quality?: unknown;
}
let drawn: Drawn[] = [];
let contextAvailable = true;

function decodeAs(width: number, height: number) {
  const close = vi.fn();
  (globalThis as Record<string, unknown>).createImageBitmap = vi.fn(async () => ({ width, height, close }));
  return close;
}

beforeEach(() => {
  drawn = [];
  contextAvailable = true;
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    if (!contextAvailable) return null;
    const record: Drawn = { width: this.width, height: this.height };
    drawn.push(record);
    return {
      set fillStyle(v: string) {
        record.fill = v;
      },
      fillRect: () => undefined,
      drawImage: (...args: unknown[]) => {
        record.draw = args.slice(1);
      },
    } as unknown as CanvasRenderingContext2D;
  } as never);
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation((type?: string, quality?: unknown) => {
    const last = drawn[drawn.length - 1];
    last.type = type;
    last.quality = quality;
    return 'data:image/jpeg;base64,AAAA';
  });
});
afterEach(() => vi.restoreAllMocks());

const file = (bytes: number, type: string, name = 'a.png') => new File([new Uint8Array(bytes)], name, { type });

describe('formatFileSize', () => {
  it.each([
    [1536, '2 KB'],
    [1, '1 KB'],
    [MIB - 1, '1024 KB'],
    [MIB, '1.0 MB'],
    [3 * MIB, '3.0 MB'],
    [1.25 * MIB, '1.3 MB'],
  ])('%d bytes is %s', (bytes, text) => expect(formatFileSize(bytes)).toBe(text));
});

describe('picked image names', () => {
  it.each([
    ['cover (final).png', 'cover final'],
    ['[]().png', '图片'],
    ['a.b.jpeg', 'a.b'],
    ['plain', 'plain'],
    ['  [x] .gif', 'x'],
  ])('%s gives %s', (name, expected) => expect(pickedImageName(name)).toBe(expected));
});

describe('preparing an image', () => {
  it('shrinks a 4000 × 3000 PNG to a 1920 × 1440 JPEG on white', async () => {
    const close = decodeAs(4000, 3000);
    await expect(prepareImageDataUrl(file(100, 'image/png'))).resolves.toBe('data:image/jpeg;base64,AAAA');
    expect(drawn).toEqual([{ width: 1920, height: 1440, fill: '#fff', draw: [0, 0, 1920, 1440], type: 'image/jpeg', quality: 0.88 }]);
    expect(close).toHaveBeenCalled();
  });

  it('keeps the size of a 1000 × 800 WebP but makes it a JPEG', async () => {
    decodeAs(1000, 800);
    await prepareImageDataUrl(file(100, 'image/webp'));
    expect(drawn[0]).toMatchObject({ width: 1000, height: 800, type: 'image/jpeg' });
  });

  it('never rounds a side down to zero', async () => {
    decodeAs(8000, 2);
    await prepareImageDataUrl(file(100, 'image/png'));
    expect(drawn[0]).toMatchObject({ width: 1920, height: 1 });
  });

  it.each([
    [0, 10, '无法识别图片尺寸，文件可能已损坏'],
    [8193, 10, '图片尺寸为 8193×10px，单边不能超过 8192px'],
    [8000, 5001, '图片尺寸为 8000×5001px，总像素不能超过 4000 万'],
  ])('refuses %d × %d', async (w, h, message) => {
    decodeAs(w, h);
    await expect(prepareImageDataUrl(file(100, 'image/png'))).rejects.toThrow(message);
  });

  it('accepts exactly 40 million pixels', async () => {
    decodeAs(8000, 5000);
    await expect(prepareImageDataUrl(file(100, 'image/png'))).resolves.toMatch(/^data:image\/jpeg/);
  });

  it('reports a file that does not decode', async () => {
    (globalThis as Record<string, unknown>).createImageBitmap = vi.fn(async () => {
      throw new Error('bad');
    });
    await expect(prepareImageDataUrl(file(100, 'image/png'))).rejects.toThrow('图片无法解码，文件格式可能不正确或文件已损坏');
  });

  it('reports a missing 2D context', async () => {
    decodeAs(10, 10);
    contextAvailable = false;
    await expect(prepareImageDataUrl(file(100, 'image/png'))).rejects.toThrow('无法处理图片');
  });

  it('keeps a GIF byte for byte', async () => {
    decodeAs(100, 100);
    const bytes = new Uint8Array(64 * 1024).map((_, i) => i % 251);
    const gif = new File([bytes], 'a.gif', { type: 'image/gif' });
    const url = await prepareImageDataUrl(gif);
    expect(url).toBe('data:image/gif;base64,' + btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join('')));
    expect(drawn).toEqual([]);
  });

  it('refuses a GIF one byte over 2 MiB', async () => {
    decodeAs(100, 100);
    await expect(prepareImageDataUrl(file(2 * MIB + 1, 'image/gif'))).rejects.toThrow('GIF 动图大小为 2.0 MB，不能超过 2 MB');
  });

  it('refuses a 3 MiB GIF naming 3.0 MB', async () => {
    decodeAs(100, 100);
    await expect(prepareImageDataUrl(file(3 * MIB, 'image/gif'))).rejects.toThrow('GIF 动图大小为 3.0 MB，不能超过 2 MB');
  });
});

describe('checking a picked file', () => {
  it.each([
    [file(10, 'image/bmp'), '不支持 image/bmp 格式，仅支持 PNG、JPEG、GIF 和 WebP'],
    [file(10, ''), '不支持 未知 格式，仅支持 PNG、JPEG、GIF 和 WebP'],
    [file(0, 'image/png'), '图片文件为空'],
    [file(9 * MIB, 'image/jpeg'), '图片大小为 9.0 MB，不能超过 8 MB'],
  ])('refuses %#', async (f, message) => {
    decodeAs(10, 10);
    await expect(checkAndPrepareImage(f)).rejects.toThrow(message);
  });

  it('uses the given limit', async () => {
    decodeAs(10, 10);
    await expect(checkAndPrepareImage(file(2 * MIB, 'image/png'), MIB)).rejects.toThrow('图片大小为 2.0 MB，不能超过 1 MB');
  });

  it('gives the cleaned name and the data URL', async () => {
    decodeAs(10, 10);
    await expect(checkAndPrepareImage(file(10, 'image/png', 'cover (final).png'))).resolves.toEqual({
      name: 'cover final',
      dataUrl: 'data:image/jpeg;base64,AAAA',
    });
  });

  it('turns a failure without a message into the read failure text', async () => {
    (globalThis as Record<string, unknown>).createImageBitmap = vi.fn(async () => ({ width: 10, height: 10, close() {} }));
    vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(() => {
      throw new Error('');
    });
    await expect(checkAndPrepareImage(file(10, 'image/png'))).rejects.toThrow('读取图片失败');
  });

  it('picks through a file input of the four types and removes it', async () => {
    decodeAs(10, 10);
    let accept = '';
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      accept = this.accept;
      this.dispatchEvent(new Event('cancel'));
    });
    await expect(pickImageFile()).resolves.toBeNull();
    expect(accept).toBe('image/png,image/jpeg,image/gif,image/webp');
    expect(document.querySelector('input')).toBeNull();
  });
});
