// The conversation of the inspiration screen: sending with context, streaming, stop, redo and
// saving to the history. Each send holds a token; once another send, a stop, a new chat,
// another session or leaving the screen has taken its place, its stream writes nothing more.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { dictionaryFor } from '../../services/lib/i18n';
import type { StreamChat } from '../../services/llm/llmChat';
import type { ChatMessage, LlmConfig, ProviderConfigs } from '../../services/llm/types';
import { buildAssistantSystemPrompt, formatKnowledgeAppendix, formatMemoryAppendix, formatSkillsAppendix } from './appendices';
import { GLOBAL_ENTITY, useKnowledgeBaseStore, useMemoryStore, useSkillsStore } from './contextStores';
import { useChatHistoryStore, type HistorySave } from './historyStore';
import { splitModelKey } from './modelOptions';
import { DEFAULT_EMBEDDING_BASE_URL, DEFAULT_EMBEDDING_MODEL, embedText, topKChunks } from './retrieval';
import { buildSession, newSessionId, redoTarget, type ChatSession } from './sessions';
import { messageText, splitThinkBlock } from './thinkBlock';

export const ALL = '__all__';
export const NONE = '__none__';
const FRAME_MS = 16;

export interface SendContext {
  chat: StreamChat;
  llmConfig: LlmConfig;
  providerConfigs: ProviderConfigs;
  modelKey: string;
  skillChoice: string;
  knowledgeChoice: string;
  lang: string;
  entityId: string | null;
}

const blank = (v: unknown): boolean => typeof v !== 'string' || v.trim() === '';

/** The knowledge appendix for a prompt; empty on any failure, and without a request when no chunk applies. */
export async function knowledgeAppendixFor(prompt: string, ctx: SendContext): Promise<string> {
  if (ctx.knowledgeChoice === NONE) return '';
  let chunks = useKnowledgeBaseStore.getState().getAllEmbeddedChunks();
  if (ctx.knowledgeChoice !== ALL) chunks = chunks.filter((c) => c.docId === ctx.knowledgeChoice);
  if (chunks.length === 0) return '';
  const ollama = ctx.providerConfigs.ollama;
  try {
    const query = await embedText(prompt, {
      baseUrl: !blank(ollama?.baseUrl) ? (ollama!.baseUrl as string) : DEFAULT_EMBEDDING_BASE_URL,
      model: !blank(ctx.llmConfig.embeddingModel) ? (ctx.llmConfig.embeddingModel as string) : DEFAULT_EMBEDDING_MODEL,
    });
    return formatKnowledgeAppendix(topKChunks(query, chunks));
  } catch {
    return '';
  }
}

export function systemPromptFor(ctx: SendContext, knowledge: string): string {
  const allSkills = useSkillsStore.getState().skills;
  const skills = ctx.skillChoice === NONE ? [] : ctx.skillChoice === ALL ? allSkills : allSkills.filter((s) => s.name === ctx.skillChoice);
  const memory = useMemoryStore.getState().getEntries(ctx.entityId ?? GLOBAL_ENTITY);
  return buildAssistantSystemPrompt(formatSkillsAppendix(skills), formatMemoryAppendix(memory), knowledge, ctx.lang);
}

export function useInspirationChat(context: SendContext) {
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [sending, setSending] = useState(false);
  const [streamingText, setStreamingText] = useState('');
  const ctxRef = useRef(context);
  ctxRef.current = context;
  const messagesRef = useRef(messages);
  messagesRef.current = messages;

  const token = useRef(0);
  const busy = useRef(false);
  const session = useRef<{ id: string; createdAt: number } | null>(null);
  // The send in flight: its conversation, prompt and reply so far, for a stop to keep.
  const live = useRef<{ token: number; base: ChatMessage[]; prompt: string; reply: string } | null>(null);
  const frame = useRef(0);
  // Why the history refused to save this conversation; told once for each conversation, so its
  // later saves, refused as well, say nothing more, until one of them is kept.
  const [refusal, setRefusal] = useState<Exclude<HistorySave, 'saved'> | null>(null);
  const told = useRef(new Set<string>());

  // The reply is drawn at most once a display frame, however fast the text comes. A timer
  // rather than an animation frame: while a fast stream keeps the page busy the engine puts
  // animation frames off until the stream ends, and the reply would be drawn all at the end.
  // Each drawing takes a bounded time (see useMarkdownPieces) and is never put off: a
  // transition here would start over at every frame and show nothing until the end.
  const showStreaming = useCallback(() => {
    if (frame.current) return;
    frame.current = window.setTimeout(() => {
      frame.current = 0;
      const current = live.current;
      if (current) setStreamingText(current.reply);
    }, FRAME_MS);
  }, []);

  const endStreaming = useCallback(() => {
    clearTimeout(frame.current);
    frame.current = 0;
    busy.current = false;
    live.current = null;
    setSending(false);
    setStreamingText('');
  }, []);

  const save = useCallback((all: ChatMessage[], prompt: string) => {
    const now = Date.now();
    if (!session.current) session.current = { id: newSessionId(now), createdAt: now };
    const id = session.current.id;
    const saved = useChatHistoryStore.getState().upsertSession(buildSession(session.current, all, prompt, ctxRef.current.entityId, now));
    if (saved === 'saved') {
      if (told.current.delete(id)) setRefusal(null);
      return;
    }
    if (told.current.has(id)) return;
    told.current.add(id);
    setRefusal(saved);
  }, []);

  const sendPrompt = useCallback(
    async (prompt: string, history: ChatMessage[]) => {
      if (prompt === '' || busy.current) return;
      busy.current = true;
      const mine = ++token.current;
      const isCurrent = () => token.current === mine;
      const base: ChatMessage[] = [...history, { role: 'user', content: prompt }];
      live.current = { token: mine, base, prompt, reply: '' };
      setSending(true);
      setStreamingText('');
      setMessages(base);

      const ctx = ctxRef.current;
      try {
        const knowledge = await knowledgeAppendixFor(prompt, ctx);
        if (!isCurrent()) return;
        const { provider, model } = splitModelKey(ctx.modelKey, ctx.llmConfig);
        const stream = ctx.chat(base, systemPromptFor(ctx, knowledge), model, provider);
        for await (const chunk of stream) {
          if (!isCurrent()) return; // abandons the stream: the loop's exit closes it
          if (chunk.content) {
            live.current!.reply += chunk.content;
            showStreaming();
          }
        }
        if (!isCurrent()) return;
        // The finished message takes the streaming bubble's place under the same key, so it
        // keeps the pieces already drawn and draws only what came since the last frame.
        const all: ChatMessage[] = [...base, { role: 'assistant', content: live.current!.reply }];
        setMessages(all);
        save(all, prompt);
      } catch (error) {
        if (!isCurrent()) return;
        const text = dictionaryFor(ctx.lang).copilot.error(errorMessage(error));
        const reply = live.current!.reply;
        if (reply === '') {
          setMessages([...base, { role: 'assistant', content: text }]);
          return;
        }
        // What had arrived stays, the error below it, and is kept as a stopped reply is. A
        // think block the failure left open is closed, or the error would sit inside it.
        const closed = splitThinkBlock(reply).isThinking ? reply + '</think>' : reply;
        const all: ChatMessage[] = [...base, { role: 'assistant', content: closed + '\n\n' + text }];
        setMessages(all);
        save(all, prompt);
      } finally {
        if (isCurrent()) endStreaming();
      }
    },
    [endStreaming, save, showStreaming],
  );

  /** Ends the send in flight; `keep` turns what arrived into the reply and saves it. */
  const abandon = useCallback(
    (keep: boolean) => {
      const current = live.current;
      token.current++;
      if (current && keep) {
        const all: ChatMessage[] = [...current.base, { role: 'assistant', content: current.reply }];
        setMessages(all);
        save(all, current.prompt);
      }
      endStreaming();
    },
    [endStreaming, save],
  );

  const stop = useCallback(() => abandon(true), [abandon]);

  const redoLastReply = useCallback(() => {
    if (busy.current) return;
    const target = redoTarget(messagesRef.current);
    if (target) void sendPrompt(target.prompt, target.history);
  }, [sendPrompt]);

  const newChat = useCallback(() => {
    abandon(false);
    session.current = null;
    setMessages([]);
    setRefusal(null);
  }, [abandon]);

  const openSession = useCallback(
    (s: ChatSession) => {
      abandon(false);
      session.current = { id: s.id, createdAt: s.createdAt };
      setMessages(s.messages.map((m) => ({ role: m.role, content: messageText(m.content) })));
      setRefusal(null);
    },
    [abandon],
  );

  // Leaving the screen ends the send: nothing may arrive in a conversation no one sees.
  useEffect(
    () => () => {
      token.current++;
      clearTimeout(frame.current);
    },
    [],
  );

  const dismissHistoryRefusal = useCallback(() => setRefusal(null), []);

  return {
    messages,
    sending,
    streamingText,
    sendPrompt,
    stop,
    redoLastReply,
    newChat,
    openSession,
    historyRefusal: refusal,
    dismissHistoryRefusal,
  };
}
