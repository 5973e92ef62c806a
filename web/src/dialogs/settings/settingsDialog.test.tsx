// @vitest-environment jsdom
import { act, createElement } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fake } from '../../test/fakeBridge';
import { click, flush, mount as mountView, setValue, type, unmountAll } from '../../test/react';

vi.mock('../../bridge', async () => (await import('../../test/fakeBridge')).bridgeModule);

let container: HTMLElement;
let onClose: ReturnType<typeof vi.fn>;

async function mount() {
  vi.resetModules();
  const { SettingsDialog } = await import('.');
  const { useSettingsStore } = await import('../../services/stores/settingsStore');
  onClose = vi.fn();
  ({ container } = await mountView(createElement(SettingsDialog, { onClose })));
  return useSettingsStore;
}

const $ = <T extends Element = HTMLElement>(sel: string) => container.querySelector(sel) as T;

// The first import transforms the dialog's modules; done once, outside the tests' time limits.
beforeAll(async () => {
  await import('.');
});

beforeEach(() => {
  fake.reset();
  localStorage.clear();
});
afterEach(async () => {
  await unmountAll();
  vi.unstubAllGlobals();
});

describe('settings dialog', () => {
  it('starts on the model tab with the Ollama defaults and no key block', async () => {
    await mount();
    expect([...container.querySelectorAll('[role="tab"]')].map((b) => b.textContent)).toEqual([
      '模型', 'Fallback', '微信读书', '技能', '知识库', '记忆', '关于',
    ]);
    expect($<HTMLSelectElement>('[data-testid="provider-select"]').value).toBe('ollama');
    expect($<HTMLInputElement>('[data-testid="base-url-input"]').placeholder).toBe('http://127.0.0.1:11434');
    expect($('[data-testid="key-block"]')).toBeNull();
    const options = [...$<HTMLSelectElement>('[data-testid="model-select"]').options].map((o) => o.value);
    expect(options).toEqual(['gemma3:latest']);
    expect(fake.calls.filter((c) => c.command === 'llm_key_status')).toEqual([]);
  });

  it('says in the dialog when an edit could not be kept, until a later edit is', async () => {
    const store = await mount();
    await act(async () => void store.getState().setProviderConfig('ollama', { models: ['qwen3', 'llama3'] }));
    const message = () => $('[data-testid="settings-not-kept"]')?.textContent ?? null;
    const refusing = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    await act(async () => setValue($('[data-testid="model-select"]'), 'qwen3'));
    expect(store.getState().llmConfig.model).toBe('qwen3');
    expect(message()).toBe('本程序的存储空间已满：这项更改没有保存，重启后会丢失。请删除不用的草稿或卡片后再试。');
    refusing.mockRestore();
    await act(async () => setValue($('[data-testid="model-select"]'), 'llama3'));
    expect(message()).toBeNull();
    expect(JSON.parse(localStorage.getItem('quorvel-config')!).state.llmConfig.model).toBe('llama3');
  });

  it('switches provider to its saved model, keeps llmConfig.baseUrl and shows that provider’s list', async () => {
    const store = await mount();
    await act(async () => void store.getState().setProviderConfig('openai', { model: 'gpt-4.1', models: ['gpt-4.1', 'o3'] }));
    await act(async () => void store.getState().setProviderConfig('ollama', { models: ['qwen3'] }));
    fake.handlers.set('llm_key_status', () => false);
    await act(async () => setValue($('[data-testid="provider-select"]'), 'openai'));
    expect(store.getState().llmConfig).toMatchObject({ provider: 'openai', model: 'gpt-4.1', baseUrl: 'http://127.0.0.1:11434' });
    expect([...$<HTMLSelectElement>('[data-testid="model-select"]').options].map((o) => o.value)).toEqual(['gpt-4.1', 'o3']);
    await act(async () => setValue($('[data-testid="provider-select"]'), 'deepseek'));
    expect(store.getState().llmConfig.model).toBe('');
    expect($<HTMLInputElement>('[data-testid="base-url-input"]').placeholder).toBe('https://api.deepseek.com/v1');
  });

  it('saves a trimmed key, clears it, and keeps a refused key in the field', async () => {
    const store = await mount();
    await act(async () => void store.getState().setLlmConfig({ provider: 'deepseek' }));
    let stored = false;
    fake.handlers.set('llm_key_status', () => stored);
    fake.handlers.set('llm_save_key', ({ apiKey }) => {
      if (apiKey === 'bad') throw 'API Key 不能为空';
      stored = true;
    });
    fake.handlers.set('llm_clear_key', () => void (stored = false));
    await flush();
    const input = () => $<HTMLInputElement>('[data-testid="api-key-input"]');
    expect($<HTMLButtonElement>('[data-testid="api-key-save"]').disabled).toBe(true);

    await type(input(), 'bad');
    await click($('[data-testid="api-key-save"]'));
    expect($('[data-testid="key-message"]').textContent).toBe('连接失败: API Key 不能为空');
    expect(input().value).toBe('bad');

    await type(input(), '  sk-deep  ');
    await click($('[data-testid="api-key-save"]'));
    expect(fake.calls.find((c) => c.command === 'llm_save_key' && c.args.apiKey === 'sk-deep')).toBeTruthy();
    expect(store.getState().providerConfigs.deepseek?.apiKey).toBe('sk-deep');
    expect(input().value).toBe('');
    expect(input().placeholder).toBe('••••••••（已保存，如需更换请输入新值）');
    expect($('[data-testid="key-block"]').textContent).toContain('●已配置');
    expect($('[data-testid="key-message"]').textContent).toBe('连接成功');
    expect(localStorage.getItem('quorvel-config')).not.toContain('sk-deep');

    await click($('[data-testid="api-key-clear"]'));
    expect(store.getState().providerConfigs.deepseek?.apiKey).toBe('');
    expect($('[data-testid="api-key-clear"]')).toBeNull();
  });

  it('stores the tested list, shows a failure in red, and clears it on the next test', async () => {
    const store = await mount();
    let fail = true;
    vi.stubGlobal('fetch', async () =>
      fail ? new Response('', { status: 404 }) : new Response(JSON.stringify({ models: [{ name: 'a' }, { name: 'b' }] })),
    );
    await click($('[data-testid="test-connection"]'));
    await flush();
    expect($('[data-testid="test-status"]').textContent).toBe('连接失败: Error: HTTP 404');
    expect($<HTMLElement>('[data-testid="test-status"]').style.color).toBe('rgb(239, 68, 68)');
    fail = false;
    await click($('[data-testid="test-connection"]'));
    await flush();
    expect($('[data-testid="test-status"]')).toBeNull();
    expect(store.getState().providerConfigs.ollama?.models).toEqual(['a', 'b']);
    expect([...$<HTMLSelectElement>('[data-testid="model-select"]').options].map((o) => o.value)).toEqual(['gemma3:latest', 'a', 'b']);
  });

  it('closes by ✕, Cancel, Save and the backdrop, but not by a click inside the panel', async () => {
    await mount();
    await click($('[data-testid="settings-dialog"]'));
    expect(onClose).not.toHaveBeenCalled();
    for (const id of ['settings-close', 'settings-cancel', 'settings-save']) await click($(`[data-testid="${id}"]`));
    const backdrop = $('[data-testid="settings-backdrop"]');
    await act(async () => {
      backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      backdrop.click();
    });
    expect(onClose).toHaveBeenCalledTimes(4);
  });

  it('cannot be closed while the WeRead key is being saved', async () => {
    await mount();
    let finish: (v: unknown) => void = () => {};
    fake.handlers.set('weread_key_status', () => false);
    fake.handlers.set('weread_save_key', () => new Promise((r) => (finish = r)));
    await click($('[data-tab="weread"]'));
    await flush();
    expect($('[data-testid="weread-status"]').textContent).toBe('未连接');
    await type($('[data-testid="weread-key-input"]'), 'wrk_abcdef');
    await click($('[data-testid="weread-save"]'));
    const backdrop = $('[data-testid="settings-backdrop"]');
    await act(async () => {
      backdrop.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      backdrop.click();
    });
    for (const id of ['settings-close', 'settings-cancel', 'settings-save']) {
      expect($<HTMLButtonElement>(`[data-testid="${id}"]`).disabled).toBe(true);
      await click($(`[data-testid="${id}"]`));
    }
    expect(onClose).not.toHaveBeenCalled();
    fake.handlers.set('weread_key_status', () => true);
    await act(async () => finish(null));
    await flush();
    expect($('[data-testid="weread-status"]').textContent).toBe('已连接');
    expect($('[data-testid="weread-message"]').textContent).toBe('连接成功');
    expect($<HTMLInputElement>('[data-testid="weread-key-input"]').value).toBe('');
    await click($('[data-testid="settings-close"]'));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('reports a WeRead key the host refused, or one it cannot read back, and keeps the input', async () => {
    await mount();
    fake.handlers.set('weread_key_status', () => false);
    fake.handlers.set('weread_save_key', ({ apiKey }) => {
      if (!String(apiKey).startsWith('wrk_')) throw 'API Key 格式无效：微信读书 API Key 必须以 wrk_ 开头';
    });
    await click($('[data-tab="weread"]'));
    await flush();
    await type($('[data-testid="weread-key-input"]'), 'abc');
    await click($('[data-testid="weread-save"]'));
    expect($('[data-testid="weread-message"]').textContent).toBe('连接失败: API Key 格式无效：微信读书 API Key 必须以 wrk_ 开头');
    await type($('[data-testid="weread-key-input"]'), 'wrk_lost');
    await click($('[data-testid="weread-save"]'));
    expect($('[data-testid="weread-message"]').textContent).toBe('连接失败: Error: API Key 保存后未能读取');
    expect($('[data-testid="weread-status"]').textContent).toBe('未连接');
    expect($<HTMLInputElement>('[data-testid="weread-key-input"]').value).toBe('wrk_lost');
  });

  it('adds, moves and removes fallbacks through the store', async () => {
    const store = await mount();
    await act(async () => void store.getState().setProviderConfig('ollama', { models: ['gemma3:latest', 'qwen3', 'llama3'] }));
    await click($('[data-tab="fallback"]'));
    expect(container.textContent).toContain('尚未配置备用模型');
    await act(async () => setValue($('[data-testid="fallback-add"]'), 'ollama::qwen3'));
    await act(async () => setValue($('[data-testid="fallback-add"]'), 'ollama::llama3'));
    expect(store.getState().fallbacks).toEqual([{ provider: 'ollama', model: 'qwen3' }, { provider: 'ollama', model: 'llama3' }]);
    const add = $<HTMLSelectElement>('[data-testid="fallback-add"]');
    expect(add.disabled).toBe(true);
    expect(add.value).toBe('');
    expect(add.options[0].textContent).toBe('没有其他已配置模型');
    await click(container.querySelectorAll('button[aria-label="下移"]')[0]);
    expect(store.getState().fallbacks.map((f) => f.model)).toEqual(['llama3', 'qwen3']);
    expect((container.querySelectorAll('button[aria-label="上移"]')[0] as HTMLButtonElement).disabled).toBe(true);
    await click(container.querySelectorAll('button[aria-label="删除"]')[1]);
    expect(store.getState().fallbacks.map((f) => f.model)).toEqual(['llama3']);
  });

  it('shows the about text and the coming-soon lines', async () => {
    await mount();
    await click($('[data-tab="about"]'));
    expect(container.textContent).toContain('Version: v0.1.1');
    for (const [tab, text] of [['skills', '技能功能正在建设中'], ['kb', '知识库功能正在建设中'], ['memory', '记忆功能正在建设中']]) {
      await click($(`[data-tab="${tab}"]`));
      expect($('[data-testid="coming-soon"]').textContent).toBe(text);
    }
  });
});
