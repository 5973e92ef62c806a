// The page language, persisted under "my-app-lang"; Chinese by default.
import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { envelopeStorage, mergeStoredMembers } from './persistedStorage';
import { dictionaryFor, type I18nDictionary } from '../lib/i18n';

export const LANGUAGE_STORAGE_KEY = 'my-app-lang';

// Stored values other than "zh" and "en" are kept as they are: they read the Chinese
// dictionary, and the next toggle gives "en".
export type Lang = 'zh' | 'en' | (string & {});

export interface LanguageState {
  lang: Lang;
  toggleLang: () => void;
}

export const useLanguageStore = create<LanguageState>()(
  persist(
    (set) => ({
      lang: 'zh',
      toggleLang: () => set((s) => ({ lang: s.lang === 'en' ? 'zh' : 'en' })),
    }),
    {
      name: LANGUAGE_STORAGE_KEY,
      version: 0,
      storage: envelopeStorage<{ lang: Lang }>(),
      partialize: (s) => ({ lang: s.lang }),
      merge: (stored, current) => mergeStoredMembers(stored, current, { lang: (v) => typeof v === 'string' }),
    },
  ),
);

/** The dictionary of the current language; re-renders the caller when the language changes. */
export function useI18n(): I18nDictionary {
  const lang = useLanguageStore((s) => s.lang);
  return dictionaryFor(lang);
}
