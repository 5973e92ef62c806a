// The keyword tab's state and its three model actions: keywords, tags and titles.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { useLlmChat, type StreamChat } from '../../services/llm/llmChat';
import { useSettingsStore } from '../../services/stores/settingsStore';
import type { ProviderId } from '../../services/llm/types';
import { annotationSystemPrompt, DEFAULT_ANNOTATION_PROMPT, tagSystemPrompt, titleSystemPrompt } from './aiPrompts';
import { markdownToPlainText, matchedKeywords, parseKeywordList, parseTagList, parseTitleSuggestions, type TitleSuggestion } from './aiParsers';
import { articleModelGroups, resolveModelChoice, type ModelChoice, type ModelGroup } from './modelGroups';
import type { KeywordMode } from './renderArgs';
import { applyTagsBlock, normaliseTags, removeTagsBlock, splitTagInput } from './tagsBlock';
import type { ArticleTexts } from './texts';
import { replaceArticleTitle } from './articleTitle';

export interface ArticleAiState {
  keywordMode: KeywordMode;
  setKeywordMode: (mode: KeywordMode) => void;
  aiKeywords: string[];
  annotationReply: string;
  annotationPrompt: string;
  setAnnotationPrompt: (prompt: string) => void;
  titleSuggestions: TitleSuggestion[];
  tags: string[];
  tagInput: string;
  setTagInput: (text: string) => void;
  groups: ModelGroup[];
  choice: ModelChoice;
  pickModel: (provider: ProviderId, model: string) => void;
  pickerOpen: boolean;
  setPickerOpen: (open: boolean) => void;
  annotating: boolean;
  generatingTitles: boolean;
  extractingTags: boolean;
  annotateKeywordsWithAi: () => Promise<void>;
  suggestTagsWithAi: () => Promise<void>;
  suggestTitlesWithAi: () => Promise<void>;
  setArticleTags: (entries: string[]) => void;
  updateArticleEnd: () => void;
  applyTitle: (title: string) => void;
  resetAi: () => void;
}

/** The reply text of one streamed call; `partial` holds what arrived if the call fails. */
async function collectReply(chat: StreamChat, content: string, system: string, choice: ModelChoice, partial: { text: string }): Promise<string> {
  for await (const chunk of chat([{ role: 'user', content }], system, choice.model, choice.provider ?? undefined)) {
    partial.text += chunk.content;
  }
  return partial.text;
}

export function useArticleAi(
  markdownRef: MutableRefObject<string>,
  setMarkdown: (update: (current: string) => string) => void,
  lang: string,
  t: ArticleTexts,
): ArticleAiState {
  const { chat } = useLlmChat();
  const providerConfigs = useSettingsStore((s) => s.providerConfigs);
  const llmProvider = useSettingsStore((s) => s.llmConfig.provider);
  const llmModel = useSettingsStore((s) => s.llmConfig.model);
  const groups = useMemo(() => articleModelGroups(providerConfigs), [providerConfigs]);

  const [keywordMode, setKeywordMode] = useState<KeywordMode>('rule');
  const [aiKeywords, setAiKeywords] = useState<string[]>([]);
  const [annotationReply, setAnnotationReply] = useState('');
  const [annotationPrompt, setAnnotationPrompt] = useState(DEFAULT_ANNOTATION_PROMPT);
  const [titleSuggestions, setTitleSuggestions] = useState<TitleSuggestion[]>([]);
  const [tags, setTags] = useState<string[]>([]);
  const [tagInput, setTagInput] = useState('');
  const [choice, setChoice] = useState<ModelChoice>({ provider: null, model: '' });
  const [pickerOpen, setPickerOpen] = useState(false);
  const [annotating, setAnnotating] = useState(false);
  const [generatingTitles, setGeneratingTitles] = useState(false);
  const [extractingTags, setExtractingTags] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    const next = resolveModelChoice(groups, { provider: llmProvider, model: llmModel }, choice);
    if (next.provider !== choice.provider || next.model !== choice.model) setChoice(next);
  }, [groups, llmProvider, llmModel, choice]);

  const pickModel = useCallback((provider: ProviderId, model: string) => {
    setChoice({ provider, model });
    setPickerOpen(false);
  }, []);

  /** The common start of the three actions: text and model present. */
  const canStart = useCallback((): boolean => {
    if (markdownRef.current.trim() === '') {
      alert(t.articleRequired);
      return false;
    }
    if (!choice.provider || !choice.model) {
      alert(t.modelRequired);
      return false;
    }
    return true;
  }, [markdownRef, choice, t]);

  const setArticleTags = useCallback(
    (entries: string[]) => {
      const next = normaliseTags(entries);
      setTags(next);
      setTagInput(next.join('、'));
      setMarkdown((current) => applyTagsBlock(current, next));
    },
    [setMarkdown],
  );

  const annotateKeywordsWithAi = useCallback(async () => {
    if (!canStart()) return;
    setAnnotating(true);
    const source = markdownRef.current;
    const partial = { text: '' };
    try {
      setAnnotationReply('');
      const reply = await collectReply(chat, source, annotationSystemPrompt(lang, annotationPrompt), choice, partial);
      if (!live.current) return;
      setAnnotationReply(reply.trim() || t.noOutput);
      setAiKeywords(matchedKeywords(markdownToPlainText(source), parseKeywordList(reply)));
      setKeywordMode('ai');
    } catch (error) {
      if (!live.current) return;
      if (partial.text !== '') setAnnotationReply(partial.text.trim());
      alert(t.annotateFailed + ': ' + errorMessage(error));
    } finally {
      if (live.current) setAnnotating(false);
    }
  }, [canStart, markdownRef, chat, lang, annotationPrompt, choice, t]);

  const suggestTagsWithAi = useCallback(async () => {
    if (!canStart()) return;
    setExtractingTags(true);
    try {
      const content = removeTagsBlock(markdownRef.current).trim();
      const reply = await collectReply(chat, content, tagSystemPrompt(lang), choice, { text: '' });
      if (!live.current) return;
      const found = parseTagList(reply);
      if (found.length === 0) {
        alert(t.invalidTags);
        return;
      }
      setArticleTags(found);
    } catch (error) {
      if (live.current) alert(t.tagsFailed + ': ' + errorMessage(error));
    } finally {
      if (live.current) setExtractingTags(false);
    }
  }, [canStart, markdownRef, chat, lang, choice, t, setArticleTags]);

  const suggestTitlesWithAi = useCallback(async () => {
    if (!canStart()) return;
    setGeneratingTitles(true);
    try {
      setTitleSuggestions([]);
      const content = removeTagsBlock(markdownRef.current).trim();
      const reply = await collectReply(chat, content, titleSystemPrompt(lang), choice, { text: '' });
      if (!live.current) return;
      const suggestions = parseTitleSuggestions(reply);
      if (suggestions.length === 0) {
        alert(t.invalidTitles);
        return;
      }
      setTitleSuggestions(suggestions);
    } catch (error) {
      if (live.current) alert(t.titleFailed + ': ' + errorMessage(error));
    } finally {
      if (live.current) setGeneratingTitles(false);
    }
  }, [canStart, markdownRef, chat, lang, choice, t]);

  const updateArticleEnd = useCallback(() => setArticleTags(splitTagInput(tagInput)), [setArticleTags, tagInput]);

  const applyTitle = useCallback((title: string) => setMarkdown((current) => replaceArticleTitle(current, title)), [setMarkdown]);

  const resetAi = useCallback(() => {
    setAiKeywords([]);
    setAnnotationReply('');
    setTitleSuggestions([]);
    setTags([]);
    setTagInput('');
    setKeywordMode('rule');
  }, []);

  return {
    keywordMode,
    setKeywordMode,
    aiKeywords,
    annotationReply,
    annotationPrompt,
    setAnnotationPrompt,
    titleSuggestions,
    tags,
    tagInput,
    setTagInput,
    groups,
    choice,
    pickModel,
    pickerOpen,
    setPickerOpen,
    annotating,
    generatingTitles,
    extractingTags,
    annotateKeywordsWithAi,
    suggestTagsWithAi,
    suggestTitlesWithAi,
    setArticleTags,
    updateArticleEnd,
    applyTitle,
    resetAi,
  };
}
