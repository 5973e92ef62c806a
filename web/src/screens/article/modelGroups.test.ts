import { describe, expect, it } from 'vitest';
import { articleModelGroups, resolveModelChoice } from './modelGroups';
import type { ProviderConfigs } from '../../services/llm/types';

describe('articleModelGroups', () => {
  it('usable providers in map order; model, pinned, discovered; blanks and repeats dropped', () => {
    const configs: ProviderConfigs = {
      openai: { apiKey: 'k', baseUrl: ' ', model: 'gpt' },
      ollama: { model: 'gemma3:latest', pinnedModels: ['qwen', ' ', 'gemma3:latest'], models: ['llama', 'qwen'] },
      anthropic: { apiKey: 'k', model: 'claude' },
      copilot: { apiKey: '  ', model: 'x' },
      custom: { apiKey: 'k', baseUrl: 'http://127.0.0.1:9', models: [] },
      deepseek: { apiKey: 'k', baseUrl: 'https://d', model: 'deepseek-chat' },
    };
    expect(articleModelGroups(configs)).toEqual([
      { provider: 'ollama', models: ['gemma3:latest', 'qwen', 'llama'] },
      { provider: 'anthropic', models: ['claude'] },
      { provider: 'deepseek', models: ['deepseek-chat'] },
    ]);
  });
});

describe('resolveModelChoice', () => {
  const groups = [
    { provider: 'ollama' as const, models: ['a', 'b'] },
    { provider: 'deepseek' as const, models: ['c'] },
  ];
  it('a choice the groups hold stands', () => {
    expect(resolveModelChoice(groups, { provider: 'ollama', model: 'a' }, { provider: 'deepseek', model: 'c' })).toEqual({ provider: 'deepseek', model: 'c' });
  });
  it('otherwise the current provider, with its model when listed', () => {
    expect(resolveModelChoice(groups, { provider: 'ollama', model: 'b' }, { provider: null, model: '' })).toEqual({ provider: 'ollama', model: 'b' });
    expect(resolveModelChoice(groups, { provider: 'ollama', model: 'zz' }, { provider: 'deepseek', model: 'gone' })).toEqual({ provider: 'ollama', model: 'a' });
  });
  it('else the first group; no groups: none', () => {
    expect(resolveModelChoice(groups, { provider: 'openai', model: 'c' }, { provider: null, model: '' })).toEqual({ provider: 'ollama', model: 'a' });
    expect(resolveModelChoice([], { provider: 'ollama', model: 'a' }, { provider: 'ollama', model: 'a' })).toEqual({ provider: null, model: '' });
  });
});
