// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';

// jsdom has neither object URLs nor Blob.prototype.text; the web view has both.
const urlApi = URL as unknown as Record<string, unknown>;
urlApi.createObjectURL ??= () => 'blob:none';
urlApi.revokeObjectURL ??= () => undefined;
const blobText = (blob: Blob) =>
  new Promise<string>((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

const files = await import('./textFiles');
const presets = await import('./layoutPresetFile');

beforeEach(() => fake.reset());
afterEach(() => vi.useRealTimers());

describe('text files inside the host', () => {
  it('saves through the save dialog and the text write', async () => {
    fake.dialogSave.mockResolvedValue('/home/u/a.md');
    fake.writeTextFile.mockResolvedValue(undefined);
    await expect(files.saveTextFile('text', 'a.md', [{ name: 'Markdown', extensions: ['md'] }])).resolves.toBe(true);
    expect(fake.dialogSave).toHaveBeenCalledWith({ defaultPath: 'a.md', filters: [{ name: 'Markdown', extensions: ['md'] }] });
    expect(fake.writeTextFile).toHaveBeenCalledWith('/home/u/a.md', 'text');
  });

  it('gives false and writes nothing when the save dialog is cancelled', async () => {
    fake.dialogSave.mockResolvedValue(null);
    await expect(files.saveTextFile('text', 'a.md', [])).resolves.toBe(false);
    expect(fake.writeTextFile).not.toHaveBeenCalled();
  });

  it('passes a failed write on unchanged', async () => {
    fake.dialogSave.mockResolvedValue('/x');
    fake.writeTextFile.mockRejectedValue('forbidden path: /x');
    await expect(files.saveTextFile('t', 'a', [])).rejects.toBe('forbidden path: /x');
  });

  it.each([
    ['a path', '/p/a.md'],
    ['a list of paths', ['/p/a.md', '/p/b.md']],
  ])('opens %s and reads the first file', async (_label, picked) => {
    fake.dialogOpen.mockResolvedValue(picked);
    fake.readTextFile.mockResolvedValue('# hi');
    await expect(files.openMarkdownFile()).resolves.toBe('# hi');
    expect(fake.dialogOpen).toHaveBeenCalledWith({ filters: [{ name: 'Markdown/Text', extensions: ['md', 'txt'] }] });
    expect(fake.readTextFile).toHaveBeenCalledWith('/p/a.md');
  });

  it('gives null when the open dialog is cancelled', async () => {
    fake.dialogOpen.mockResolvedValue(null);
    await expect(files.openTextFile([])).resolves.toBeNull();
    expect(fake.readTextFile).not.toHaveBeenCalled();
  });

  it('names exports by the UTC date', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2025-03-01T23:30:00-05:00')); // already 2 March in UTC
    fake.dialogSave.mockResolvedValue(null);
    await files.exportMarkdownFile('m');
    await files.exportHtmlFile('h');
    vi.setSystemTime(new Date('2025-03-01T00:00:00Z'));
    await presets.exportLayoutPresetFile([]);
    expect(fake.dialogSave.mock.calls.map((c) => c[0])).toEqual([
      { defaultPath: 'article-2025-03-02.md', filters: [{ name: 'Markdown', extensions: ['md'] }] },
      { defaultPath: 'article-2025-03-02.html', filters: [{ name: 'HTML', extensions: ['html'] }] },
      { defaultPath: 'card-layout-presets-2025-03-01.json', filters: [{ name: 'JSON', extensions: ['json'] }] },
    ]);
  });
});

describe('text files in a plain browser', () => {
  beforeEach(() => {
    fake.desktop = false;
  });

  it.each([
    [[{ name: 'HTML', extensions: ['html'] }], 'text/plain'],
    [[{ name: 'JSON', extensions: ['json'] }], 'application/json'],
    [[], 'text/plain'],
  ])('downloads with filters %j as %s', async (filters, type) => {
    let blob: Blob | undefined;
    const create = vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => {
      blob = b as Blob;
      return 'blob:1';
    });
    const revoke = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => undefined);
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
    await expect(files.saveTextFile('body', 'article-x.html', filters)).resolves.toBe(true);
    const clicked = click.mock.contexts[0] as HTMLAnchorElement | undefined;
    expect(blob?.type).toBe(type);
    expect(await blobText(blob as Blob)).toBe('body');
    expect(clicked?.download).toBe('article-x.html');
    expect(clicked?.isConnected).toBe(false);
    expect(revoke).toHaveBeenCalledWith('blob:1');
    create.mockRestore();
    revoke.mockRestore();
    click.mockRestore();
  });

  function pickWith(file: File | null, event: 'change' | 'cancel' = 'change') {
    return vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      queueMicrotask(() => {
        Object.defineProperty(this, 'files', { value: file ? [file] : [], configurable: true });
        this.dispatchEvent(new Event(event));
      });
    });
  }

  it('reads the file picked in a file input that accepts every filter extension', async () => {
    let accept = '';
    const picked = new File(['# from file'], 'a.md', { type: 'text/markdown' });
    // jsdom's File has no text(); the web view's has.
    Object.defineProperty(picked, 'text', { value: () => blobText(picked) });
    const spy = pickWith(picked);
    const observer = new MutationObserver(() => {
      const input = document.querySelector('input[type=file]') as HTMLInputElement | null;
      if (input) accept = input.accept;
    });
    observer.observe(document.body, { childList: true });
    await expect(files.openMarkdownFile()).resolves.toBe('# from file');
    observer.disconnect();
    expect(accept).toBe('.md,.txt');
    expect(document.querySelector('input[type=file]')).toBeNull();
    spy.mockRestore();
  });

  it.each([
    ['cancel', null, 'cancel' as const],
    ['a change without a file', null, 'change' as const],
  ])('gives null on %s and removes the input', async (_label, file, event) => {
    const spy = pickWith(file, event);
    await expect(files.openTextFile([{ name: 'JSON', extensions: ['json'] }])).resolves.toBeNull();
    expect(document.querySelector('input[type=file]')).toBeNull();
    spy.mockRestore();
  });
});

describe('layout preset file', () => {
  const preset = (config: Record<string, unknown> = {}, extra: Record<string, unknown> = {}) => ({
    id: 'p1',
    name: '我的配置',
    updatedAt: 1700000000000,
    config: {
      cardStyle: 'swiss',
      emphasisMode: 'anything',
      themeId: 't',
      customPalette: { background: '#fff', foreground: '#000', accent: '#f00', muted: '#888' },
      width: 1080,
      height: 1440,
      titleFont: 64,
      bodyFont: 28,
      hasFooter: true,
      ...config,
    },
    ...extra,
  });
  const palette = (background: string) => ({ customPalette: { background, foreground: '#000', accent: '#f00', muted: '#888' } });

  it.each([
    ['a complete preset', preset(), true],
    ['width 320', preset({ width: 320 }), true],
    ['width 10000', preset({ width: 10000 }), true],
    ['width 319', preset({ width: 319 }), false],
    ['height 10001', preset({ height: 10001 }), false],
    ['an infinite title font', preset({ titleFont: Infinity }), false],
    ['body font 7', preset({ bodyFont: 7 }), false],
    ['body font 500', preset({ bodyFont: 500 }), true],
    ['style wabi', preset({ cardStyle: 'wabi' }), true],
    ['an unknown style', preset({ cardStyle: 'gothic' }), false],
    ['a 64-character colour', preset(palette('x'.repeat(64))), true],
    ['a 65-character colour', preset(palette('x'.repeat(65))), false],
    ['an empty colour', preset(palette('')), false],
    ['a blank name', preset({}, { name: '  ' }), false],
    ['an empty id', preset({}, { id: '' }), false],
    ['no config', { id: 'a', name: 'b', updatedAt: 1 }, false],
    ['hasFooter as text', preset({ hasFooter: 'yes' }), false],
    ['a width as text', preset({ width: '1080' }), false],
    ['null', null, false],
  ])('%s: %s', (_label, value, ok) => {
    expect(presets.validateLayoutPreset(value)).toBe(ok);
  });

  it('exports a two-blank-indented version-1 file', async () => {
    fake.dialogSave.mockResolvedValue('/p.json');
    fake.writeTextFile.mockResolvedValue(undefined);
    await expect(presets.exportLayoutPresetFile([preset()] as never)).resolves.toBe(true);
    const text = fake.writeTextFile.mock.calls[0][1];
    expect(text.startsWith('{\n  "version": "1",\n  "exportedAt": ')).toBe(true);
    expect(JSON.parse(text).presets).toEqual([preset()]);
  });

  it('imports the presets as parsed, keeping members it does not know', async () => {
    fake.dialogOpen.mockResolvedValue('/p.json');
    fake.readTextFile.mockResolvedValue(JSON.stringify({ version: '9', presets: [preset({}, { note: 'kept' })] }));
    await expect(presets.importLayoutPresetFile()).resolves.toEqual([preset({}, { note: 'kept' })]);
  });

  it.each([
    ['null', 'null', '配置文件中没有有效的常用配置列表'],
    ['an object without presets', '{"version":"1"}', '配置文件中没有有效的常用配置列表'],
    ['presets that is no list', '{"presets":{}}', '配置文件中没有有效的常用配置列表'],
    ['one invalid preset among good ones', null, '常用配置包含无效或缺失的字段'],
  ])('refuses %s', async (_label, text, message) => {
    fake.dialogOpen.mockResolvedValue('/p.json');
    fake.readTextFile.mockResolvedValue(text ?? JSON.stringify({ presets: [preset(), preset({ width: 319 })] }));
    await expect(presets.importLayoutPresetFile()).rejects.toThrow(message);
  });

  it('passes the parser message on for a text that is not JSON', async () => {
    fake.dialogOpen.mockResolvedValue('/p.json');
    fake.readTextFile.mockResolvedValue('{oops');
    await expect(presets.importLayoutPresetFile()).rejects.toBeInstanceOf(SyntaxError);
  });

  it.each([
    ['cancel', null],
    ['an empty file', ''],
  ])('gives null on %s', async (_label, text) => {
    fake.dialogOpen.mockResolvedValue(text === null ? null : '/p.json');
    fake.readTextFile.mockResolvedValue(text ?? '');
    await expect(presets.importLayoutPresetFile()).resolves.toBeNull();
  });
});
