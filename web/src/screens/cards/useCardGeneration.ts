// Both ways of making cards: by model from the source text, and by hand from the manual form.
import { useEffect, useMemo, useRef, useState } from 'react';
import { lumoraPlan } from '../../services/host/hostCommands';
import { errorMessage } from '../../services/lib/errorText';
import { useLlmChat } from '../../services/llm/llmChat';
import { useSettingsStore } from '../../services/stores/settingsStore';
import { writeClipboardText } from './clipboardText';
import type { LumoraPlanResult } from '../../services/host/wireTypes';
import { useCardStore } from './cardStore';
import {
  DEFAULT_EXTRA_INSTRUCTIONS,
  MAX_CARDS,
  buildCardSystemPrompt,
  cardModelOptions,
  parseCardsReply,
  parseHighlightsReply,
  selectModelKey,
  splitModelKey,
} from './generation';
import type { CardStudioTexts } from './texts';
import { SAMPLE_CARD_COPY, type CardCopy, type CardItem } from './vocabulary';

export type CreationMethod = 'manual' | 'ai';

/** The planner is always asked the same way; the chosen style and density reach only the prompt. */
export const planCardLayout = (title: string): Promise<LumoraPlanResult> =>
  lumoraPlan({ category: 'lifestyle', density: 0.2, prefer_swiss: false, title });

export function activeCopy(cards: CardItem[], active: number): CardCopy {
  return cards[active]?.copy ?? SAMPLE_CARD_COPY;
}

/** The manual form's copy, trimmed, with only the complete sections. */
export function cleanManualCopy(form: CardCopy): CardCopy {
  const sections = form.sections
    .map((s) => ({ heading: s.heading.trim(), body: s.body.trim() }))
    .filter((s) => s.heading !== '' && s.body !== '');
  return { title: form.title.trim(), subtitle: form.subtitle.trim(), sections, footer: form.footer.trim() };
}

export function useCardGeneration(lang: string, texts: CardStudioTexts, setError: (text: string) => void) {
  const { chat } = useLlmChat();
  const llmConfig = useSettingsStore((s) => s.llmConfig);
  const providerConfigs = useSettingsStore((s) => s.providerConfigs);
  const modelOptions = useMemo(() => cardModelOptions(llmConfig, providerConfigs), [llmConfig, providerConfigs]);

  const [method, setMethodState] = useState<CreationMethod>('manual');
  const [toneId, setToneId] = useState('tech');
  const [density, setDensity] = useState(0.6);
  const [minCount, setMinCount] = useState(1);
  const [extra, setExtra] = useState(DEFAULT_EXTRA_INSTRUCTIONS);
  const [form, setFormState] = useState<CardCopy>(() => {
    const s = useCardStore.getState();
    return activeCopy(s.cards, s.activeCardIndex);
  });
  const [modelKeyState, setModelKey] = useState('');
  const [highlights, setHighlights] = useState('');
  const [copied, setCopied] = useState(false);
  const [busy, setBusy] = useState(false);
  const copiedTimer = useRef<number | undefined>(undefined);

  const modelKey = selectModelKey(modelOptions, llmConfig, modelKeyState);
  useEffect(() => {
    if (modelKey !== modelKeyState) setModelKey(modelKey);
  }, [modelKey, modelKeyState]);
  useEffect(() => () => window.clearTimeout(copiedTimer.current), []);

  const loadFormFromActive = () => {
    const s = useCardStore.getState();
    setFormState(activeCopy(s.cards, s.activeCardIndex));
  };

  /** Every edit goes straight into the active card, untrimmed, so the preview follows it. */
  const setForm = (next: CardCopy) => {
    setFormState(next);
    const s = useCardStore.getState();
    if (s.cards[s.activeCardIndex]) s.setCardCopy(s.activeCardIndex, next);
  };

  const setMethod = (next: CreationMethod) => {
    setError('');
    setMethodState(next);
    if (next === 'manual') loadFormFromActive();
  };

  const generateCardsWithAi = async () => {
    const store = useCardStore.getState();
    if (store.source.trim() === '') {
      setError(texts.sourceRequired);
      return;
    }
    const option = modelOptions.find((o) => o.provider + '::' + o.model === modelKey);
    if (!option) {
      setError(texts.modelRequired);
      return;
    }
    setBusy(true);
    setHighlights('');
    setError('');
    try {
      const system = buildCardSystemPrompt({ lang, toneId, density, minCount, extra });
      let reply = '';
      const { provider, model } = splitModelKey(modelKey);
      for await (const chunk of chat([{ role: 'user', content: store.source }], system, model, provider as typeof option.provider)) {
        reply += chunk.content;
      }
      const copies = parseCardsReply(reply, minCount, MAX_CARDS);
      const points = parseHighlightsReply(reply);
      const plans = await Promise.all(copies.map((c) => planCardLayout(c.title)));
      const old = useCardStore.getState().cards;
      useCardStore.getState().setCards(
        copies.map((copy, i) => (old[i]?.image ? { copy, plan: plans[i], image: old[i].image } : { copy, plan: plans[i] })),
      );
      setHighlights(points);
    } catch (error) {
      setError(texts.generateFailed + ': ' + errorMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const saveManualCard = async () => {
    const copy = cleanManualCopy(form);
    if (copy.title === '') {
      setError(texts.titleRequired);
      return;
    }
    if (copy.sections.length === 0) {
      setError(texts.sectionRequired);
      return;
    }
    setBusy(true);
    setError('');
    try {
      const plan = await planCardLayout(copy.title);
      setFormState(copy);
      const s = useCardStore.getState();
      const active = s.cards[s.activeCardIndex];
      if (active) {
        const cards = s.cards.slice();
        cards[s.activeCardIndex] = { ...active, copy, plan };
        // Same positions and pictures: only this card's copy and plan change.
        useCardStore.setState({ cards });
      } else {
        s.setCards([{ copy, plan }]);
      }
      setHighlights('');
    } catch (error) {
      setError(texts.generateFailed + ': ' + errorMessage(error));
    } finally {
      setBusy(false);
    }
  };

  const resetActiveCard = () => {
    const s = useCardStore.getState();
    s.removeCard(s.activeCardIndex);
    loadFormFromActive();
    setError('');
    setHighlights('');
  };

  const copyHighlights = async () => {
    try {
      await writeClipboardText(highlights);
      setCopied(true);
      window.clearTimeout(copiedTimer.current);
      copiedTimer.current = window.setTimeout(() => setCopied(false), 1600);
    } catch (error) {
      setError(texts.copyFailed + ': ' + errorMessage(error));
    }
  };

  return {
    method,
    setMethod,
    toneId,
    setToneId,
    density,
    setDensity,
    minCount,
    setMinCount,
    extra,
    setExtra,
    form,
    setForm,
    loadFormFromActive,
    modelOptions,
    modelKey,
    setModelKey,
    highlights,
    copied,
    busy,
    generateCardsWithAi,
    saveManualCard,
    resetActiveCard,
    copyHighlights,
  };
}

export type CardGeneration = ReturnType<typeof useCardGeneration>;
