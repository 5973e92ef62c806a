import { describe, expect, it } from 'vitest';
import { addFallback, fallbackCandidates, moveFallback, removeFallback } from './fallbackChain';
import type { FallbackEntry, ProviderConfigs } from '../../services/llm/types';

const e = (provider: string, model: string) => ({ provider, model }) as FallbackEntry;

describe('fallback candidates', () => {
  it('offers model, pinned and found ids in that order, without the current model or repeats', () => {
    const configs: ProviderConfigs = { openai: { model: 'a', pinnedModels: ['b'], models: ['a', 'c'] } };
    expect(fallbackCandidates(configs, e('openai', 'a'), [])).toEqual([e('openai', 'b'), e('openai', 'c')]);
  });

  it('walks providers in the order they first got an entry and leaves out what is in the chain', () => {
    const configs: ProviderConfigs = { deepseek: { model: 'deepseek-chat' }, ollama: { models: ['qwen3', 'gemma3'] } };
    expect(fallbackCandidates(configs, e('openai', 'x'), [e('ollama', 'qwen3')])).toEqual([
      e('deepseek', 'deepseek-chat'),
      e('ollama', 'gemma3'),
    ]);
  });

  it('offers nothing for blank ids, absent lists or no records', () => {
    expect(fallbackCandidates({}, e('ollama', 'x'), [])).toEqual([]);
    expect(fallbackCandidates({ openai: { model: '   ', models: undefined } }, e('ollama', 'x'), [])).toEqual([]);
  });

  it('offers the same id under another provider', () => {
    const configs: ProviderConfigs = { openai: { model: 'gpt-4o' }, openrouter: { model: 'gpt-4o' } };
    expect(fallbackCandidates(configs, e('openai', 'gpt-4o'), [])).toEqual([e('openrouter', 'gpt-4o')]);
  });
});

describe('fallback edits', () => {
  it('keeps a model id that holds "::" whole and ignores an empty pick', () => {
    expect(addFallback([], 'custom::vendor::model')).toEqual([e('custom', 'vendor::model')]);
    const chain = [e('a', 'b')];
    expect(addFallback(chain, '')).toBe(chain);
    expect(addFallback(chain, 'openai::')).toBe(chain);
  });

  it('moves down and up again to the first order, and does nothing past an end', () => {
    const chain = [e('a', '1'), e('b', '2'), e('c', '3')];
    const down = moveFallback(chain, 0, 1);
    expect(down).toEqual([e('b', '2'), e('a', '1'), e('c', '3')]);
    expect(moveFallback(down, 1, -1)).toEqual(chain);
    expect(moveFallback(chain, 0, -1)).toBe(chain);
    expect(moveFallback(chain, 2, 1)).toBe(chain);
  });

  it('removes the entry at its position', () => {
    expect(removeFallback([e('a', '1'), e('b', '2')], 0)).toEqual([e('b', '2')]);
  });
});
