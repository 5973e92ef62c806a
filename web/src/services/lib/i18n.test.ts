// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { I18N_EN, I18N_ZH, dictionaryFor } from './i18n';
import { aiUsageLabel } from '../components/AiUsageMark';

const KEY = 'my-app-lang';

async function freshLanguageStore() {
  vi.resetModules();
  return (await import('../stores/languageStore')).useLanguageStore;
}

beforeEach(() => localStorage.clear());

describe('dictionaries', () => {
  it('have the same sections and keys in both languages', () => {
    const shape = (d: object) => Object.entries(d).map(([s, v]) => [s, Object.keys(v)]);
    expect(shape(I18N_EN)).toEqual(shape(I18N_ZH));
  });

  it.each([
    [I18N_ZH.app.navInspiration, '灵感'],
    [I18N_EN.app.navInspiration, 'Inspire'],
    [I18N_ZH.app.updateAvailable('0.2.0'), '↑ v0.2.0 可更新'],
    [I18N_EN.app.updateAvailable('0.2.0'), '↑ v0.2.0 available'],
    [I18N_ZH.settings.testFail('HTTP 404'), '连接失败: HTTP 404'],
    [I18N_EN.settings.testFail('HTTP 404'), 'Failed: HTTP 404'],
    [I18N_ZH.settings.comingSoon('技能'), '技能功能正在建设中'],
    [I18N_EN.settings.comingSoon('Skills'), 'Skills is coming soon'],
    [I18N_ZH.copilot.error('x'), '错误：x'],
    [I18N_EN.copilot.error('x'), 'Error: x'],
    [I18N_ZH.common.close, '关闭'],
    [I18N_ZH.settings.fallbackDescription, '主模型不可用时，将按顺序尝试以下备用模型。失败模型会进入指数退避冷却。'],
  ])('%s', (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it('puts a blank before the English "optional" only', () => {
    expect('API Key' + I18N_EN.settings.optional).toBe('API Key (optional)');
    expect('API Key' + I18N_ZH.settings.optional).toBe('API Key（可选）');
  });

  it('falls back to Chinese for a language without a dictionary', () => {
    expect(dictionaryFor('fr')).toBe(I18N_ZH);
    expect(dictionaryFor(undefined)).toBe(I18N_ZH);
    expect(dictionaryFor('toString')).toBe(I18N_ZH);
    expect(dictionaryFor('en')).toBe(I18N_EN);
  });

  it('labels the AI mark by language', () => {
    expect(aiUsageLabel('zh')).toBe('此功能会使用 AI 大模型');
    expect(aiUsageLabel('en')).toBe('This feature uses an AI model');
  });
});

describe('language store', () => {
  it('starts in Chinese and stores the envelope on toggle', async () => {
    const store = await freshLanguageStore();
    expect(store.getState().lang).toBe('zh');
    store.getState().toggleLang();
    expect(store.getState().lang).toBe('en');
    expect(JSON.parse(localStorage.getItem(KEY) ?? '')).toEqual({ state: { lang: 'en' }, version: 0 });
  });

  it('keeps English across a restart', async () => {
    (await freshLanguageStore()).getState().toggleLang();
    expect((await freshLanguageStore()).getState().lang).toBe('en');
  });

  it('reads an unknown stored language as Chinese texts and toggles it to English', async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { lang: 'fr' }, version: 0 }));
    const store = await freshLanguageStore();
    expect(dictionaryFor(store.getState().lang)).toBe(I18N_ZH);
    store.getState().toggleLang();
    expect(store.getState().lang).toBe('en');
  });

  it('ignores an envelope of another version', async () => {
    localStorage.setItem(KEY, JSON.stringify({ state: { lang: 'en' }, version: 2 }));
    expect((await freshLanguageStore()).getState().lang).toBe('zh');
  });
});

describe('AI usage mark', () => {
  it('renders the mark with its class, label and tooltip', async () => {
    const { renderToStaticMarkup } = await import('react-dom/server');
    const { createElement } = await import('react');
    const { AiUsageMark } = await import('../components/AiUsageMark');
    expect(renderToStaticMarkup(createElement(AiUsageMark, { lang: 'zh' }))).toBe(
      '<span class="ai-usage-mark" aria-label="此功能会使用 AI 大模型" title="此功能会使用 AI 大模型" ' +
        'style="display:inline-flex;align-items:center;margin-right:5px;font-size:0.72em;font-weight:800;' +
        'line-height:1;letter-spacing:0;position:relative;top:-0.08em;opacity:0.82">AI✦</span>',
    );
    expect(renderToStaticMarkup(createElement(AiUsageMark, { lang: 'en' }))).toContain('title="This feature uses an AI model"');
  });
});
