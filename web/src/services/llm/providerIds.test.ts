// The provider list on the page against its views and the host's list of key providers.
import { describe, expect, it } from 'vitest';
import hostCredentialEntry from '../../../../host/src/credentials/credential_entry.hpp?raw';
import { KEY_PROVIDER_IDS } from './llmKeys';
import { PROVIDER_MENU_ORDER } from './providerCatalog';
import { PROVIDER_IDS } from './types';

const sorted = (ids: readonly string[]): string[] => [...ids].sort();

describe('provider ids', () => {
  it('the host keeps keys for exactly the providers the page knows', () => {
    const list = /SUPPORTED_KEY_PROVIDERS\s*\{([^}]*)\}/.exec(hostCredentialEntry)?.[1];
    expect(list).toBeDefined();
    const hostIds = [...(list ?? '').matchAll(/"([^"]*)"/g)].map((m) => m[1]);
    expect(new Set(hostIds).size).toBe(hostIds.length);
    expect(sorted(hostIds)).toEqual(sorted(PROVIDER_IDS));
  });

  it('the menu lists every provider once, local and most used first', () => {
    expect(PROVIDER_MENU_ORDER).toEqual([
      'ollama', 'openai', 'anthropic', 'deepseek', 'copilot', 'minimax', 'siliconflow',
      'stepfun', 'openrouter', 'nvidia', 'bailian', 'volcengine', 'custom',
    ]);
    expect(sorted(PROVIDER_MENU_ORDER)).toEqual(sorted(PROVIDER_IDS));
    expect(KEY_PROVIDER_IDS).toEqual(PROVIDER_IDS);
  });
});
