// The home screen: a chat with a chosen model over the deep-space backdrop, with prompt
// suggestions while the conversation is empty, and the history of saved conversations.
import { Component, lazy, Suspense, useCallback, useEffect, useMemo, useState, type CSSProperties, type ReactNode } from 'react';
import { AiUsageMark } from '../../services/components/AiUsageMark';
import { afterFirstFrame } from '../../services/lib/firstPaint';
import { useI18n, useLanguageStore } from '../../services/stores/languageStore';
import { useLlmChat } from '../../services/llm/llmChat';
import { useSettingsStore } from '../../services/stores/settingsStore';
import type { ChatMessage } from '../../services/llm/types';
import { useKnowledgeBaseStore, useSkillsStore } from './contextStores';
import { DeepSpaceBackground } from './DeepSpaceBackground';
import { useChatHistoryStore } from './historyStore';
import { homeTexts } from './homeTexts';
import { LongText } from './LongText';
import { inspirationModelOptions, modelKey, reconcileModelKey } from './modelOptions';
import { historyRowText, HISTORY_PANEL_ROWS, type ChatSession } from './sessions';
import { LONG_MESSAGE_CHARS, userBubbleClass } from './textPieces';
import { messageText } from './thinkBlock';
import { ALL, NONE, useInspirationChat } from './useInspirationChat';
import './inspiration.css';

const loadMessageList = () => import('./MessageList');
const MessageList = lazy(loadMessageList);
const IDLE_AFTER_MS = 1500;

/** Runs `run` once the first frame is on screen and the page is then idle after a short while;
 *  the returned function cancels it. Counting from the first frame keeps this work out of a slow
 *  start-up (on a busy machine the first frame can come seconds after the screen mounts). */
function whenIdle(run: () => void): () => void {
  let idle = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const cancelFirstFrame = afterFirstFrame(() => {
    timer = setTimeout(() => {
      if (typeof requestIdleCallback === 'function') idle = requestIdleCallback(run, { timeout: IDLE_AFTER_MS });
      else run();
    }, IDLE_AFTER_MS);
  });
  return () => {
    cancelFirstFrame();
    if (timer !== undefined) clearTimeout(timer);
    if (idle && typeof cancelIdleCallback === 'function') cancelIdleCallback(idle);
  };
}

export interface InspirationScreenProps {
  entityId: string | null;
  onOpenSupport?: () => void;
  style?: CSSProperties;
}

/** The conversation as plain text, while the Markdown renderer loads or if it cannot. */
function PlainMessages({ messages }: { messages: ChatMessage[] }) {
  return (
    <div className="inspiration-messages">
      {messages.map((m, i) => {
        const text = messageText(m.content);
        // A long text laid out at once would hold the page for seconds.
        const long = text.length > LONG_MESSAGE_CHARS;
        const kind = m.role === 'user' ? userBubbleClass(text) : 'chat-assistant-content';
        return (
          <div key={i} className={'chat-message chat-message-' + (m.role === 'user' ? 'user' : 'assistant')}>
            <div className={kind} style={{ whiteSpace: 'pre-wrap' }}>
              {long ? <LongText text={text} /> : text}
            </div>
          </div>
        );
      })}
    </div>
  );
}

class RendererBoundary extends Component<{ fallback: ReactNode; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

function HistoryPanel({ entityId, onOpen, onClose }: { entityId: string | null; onOpen: (s: ChatSession) => void; onClose: () => void }) {
  const t = useI18n();
  const sessions = useChatHistoryStore((s) => s.sessions);
  const rows = useMemo(
    () => sessions.filter((s) => (s.entityId ?? null) === entityId).slice(0, HISTORY_PANEL_ROWS),
    [sessions, entityId],
  );
  return (
    <div className="inspiration-history-panel" role="dialog" aria-label={t.copilot.historyTitle}>
      <div className="inspiration-history-head">
        <span>{t.copilot.historyTitle}</span>
        <button type="button" className="inspiration-history-close" aria-label={t.common.close} title={t.common.close} onClick={onClose}>
          ✕
        </button>
      </div>
      {rows.length === 0 ? (
        <div className="inspiration-history-empty">{t.copilot.noHistory}</div>
      ) : (
        rows.map((s) => (
          <button type="button" key={s.id} className="inspiration-history-row" data-session={s.id} onClick={() => onOpen(s)}>
            <span className="inspiration-history-row-title">{historyRowText(s)}</span>
            <span className="inspiration-history-row-time">{new Date(s.updatedAt).toLocaleString()}</span>
          </button>
        ))
      )}
    </div>
  );
}

interface ComposerProps {
  className: string;
  input: string;
  setInput: (text: string) => void;
  sending: boolean;
  onSend: () => void;
  onStop: () => void;
  skillChoice: string;
  setSkillChoice: (v: string) => void;
  knowledgeChoice: string;
  setKnowledgeChoice: (v: string) => void;
  chosenModel: string;
  setChosenModel: (v: string) => void;
  options: { key: string; model: string }[];
}

function Composer(props: ComposerProps) {
  const t = useI18n();
  const lang = useLanguageStore((s) => s.lang);
  const texts = homeTexts(lang);
  const skills = useSkillsStore((s) => s.skills);
  const docs = useKnowledgeBaseStore((s) => s.docs);
  const sendTitle = t.copilot.send + ' · ' + texts.usesAi;
  return (
    <div className={'inspiration-composer ' + props.className}>
      <textarea
        className="inspiration-input"
        rows={3}
        value={props.input}
        placeholder={texts.placeholder}
        disabled={props.sending}
        onChange={(e) => props.setInput(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
            e.preventDefault();
            props.onSend();
          }
        }}
      />
      <div className="inspiration-tools">
        <select className="inspiration-select" title={t.copilot.skill} aria-label={t.copilot.skill} value={props.skillChoice} onChange={(e) => props.setSkillChoice(e.target.value)}>
          <option value={ALL}>{'✦ ' + t.copilot.allSkills}</option>
          <option value={NONE}>{'✦ ' + t.copilot.noSkill}</option>
          {skills.map((s) => (
            <option key={s.name} value={s.name}>
              {s.name}
            </option>
          ))}
        </select>
        <select className="inspiration-select" title={t.copilot.knowledge} aria-label={t.copilot.knowledge} value={props.knowledgeChoice} onChange={(e) => props.setKnowledgeChoice(e.target.value)}>
          <option value={ALL}>{'▣ ' + t.copilot.allKnowledge}</option>
          <option value={NONE}>{'▣ ' + t.copilot.noKnowledge}</option>
          {docs.map((d) => (
            <option key={d.id} value={d.id}>
              {d.title}
            </option>
          ))}
        </select>
        <span className="inspiration-tools-spacer" />
        <select className="inspiration-select inspiration-model-select" title={t.copilot.model} aria-label={t.copilot.model} value={props.chosenModel} onChange={(e) => props.setChosenModel(e.target.value)}>
          {props.options.length === 0 ? (
            <option value="">{t.copilot.noModels}</option>
          ) : (
            props.options.map((o) => (
              <option key={o.key} value={o.key}>
                {o.model}
              </option>
            ))
          )}
        </select>
        {props.sending ? (
          <button type="button" className="inspiration-stop-button" title={t.copilot.stop} aria-label={t.copilot.stop} onClick={props.onStop}>
            ■
          </button>
        ) : (
          <button type="button" className="inspiration-send-button ai-action-button" title={sendTitle} aria-label={sendTitle} disabled={props.input.trim() === ''} onClick={props.onSend}>
            <AiUsageMark lang={lang} />
            <span className="inspiration-send-arrow" aria-hidden="true">
              ↑
            </span>
          </button>
        )}
      </div>
    </div>
  );
}

export function InspirationScreen({ entityId, onOpenSupport, style }: InspirationScreenProps) {
  const t = useI18n();
  const lang = useLanguageStore((s) => s.lang);
  const texts = homeTexts(lang);
  const { chat } = useLlmChat();
  const llmConfig = useSettingsStore((s) => s.llmConfig);
  const providerConfigs = useSettingsStore((s) => s.providerConfigs);
  const options = useMemo(() => inspirationModelOptions(llmConfig, providerConfigs), [llmConfig, providerConfigs]);

  const [input, setInput] = useState('');
  const [historyOpen, setHistoryOpen] = useState(false);
  const [chosenModel, setChosenModel] = useState(() => modelKey(llmConfig.provider, llmConfig.model));
  const [skillChoice, setSkillChoice] = useState(ALL);
  const [knowledgeChoice, setKnowledgeChoice] = useState(ALL);
  const [category, setCategory] = useState(0);

  useEffect(() => setChosenModel((key) => reconcileModelKey(key, options)), [options]);

  const conversation = useInspirationChat({
    chat,
    llmConfig,
    providerConfigs,
    modelKey: chosenModel,
    skillChoice,
    knowledgeChoice,
    lang,
    entityId,
  });
  const { messages, sending, streamingText, sendPrompt } = conversation;

  // The conversation's renderer stays out of start-up: it is fetched and warmed up once the
  // home view has been on screen a while with the page idle, or as soon as the user starts on
  // a prompt (or opens the history), well before the first reply needs it.
  const preloadRenderer = useCallback(
    () =>
      void loadMessageList()
        .then((list) => list.warmUpMarkdown())
        .catch(() => undefined),
    [],
  );
  useEffect(() => whenIdle(preloadRenderer), [preloadRenderer]);
  const editInput = useCallback(
    (text: string) => {
      preloadRenderer();
      setInput(text);
    },
    [preloadRenderer],
  );

  const send = useCallback(() => {
    const prompt = input.trim();
    if (prompt === '' || sending) return;
    setInput('');
    void sendPrompt(prompt, messages);
  }, [input, messages, sendPrompt, sending]);

  const composer = (className: string) => (
    <Composer
      className={className}
      input={input}
      setInput={editInput}
      sending={sending}
      onSend={send}
      onStop={conversation.stop}
      skillChoice={skillChoice}
      setSkillChoice={setSkillChoice}
      knowledgeChoice={knowledgeChoice}
      setKnowledgeChoice={setKnowledgeChoice}
      chosenModel={chosenModel}
      setChosenModel={setChosenModel}
      options={options}
    />
  );

  const chosen = texts.categories[category] ?? texts.categories[0];
  return (
    <div className="inspiration-page" data-screen="inspiration" style={style}>
      <div className="inspiration-page-actions">
        <button type="button" className="inspiration-icon-button" title={t.copilot.history} aria-label={t.copilot.history} aria-pressed={historyOpen} onClick={() => {
            preloadRenderer();
            setHistoryOpen((o) => !o);
          }}>
          ◷
        </button>
        <button
          type="button"
          className="inspiration-icon-button"
          title={t.copilot.newSession}
          aria-label={t.copilot.newSession}
          onClick={() => {
            conversation.newChat();
          }}
        >
          ＋
        </button>
      </div>
      {historyOpen && (
        <HistoryPanel
          entityId={entityId}
          onClose={() => setHistoryOpen(false)}
          onOpen={(s) => {
            conversation.openSession(s);
            setHistoryOpen(false);
          }}
        />
      )}
      {messages.length === 0 ? (
        <div className="inspiration-home">
          <DeepSpaceBackground onOpenSupport={onOpenSupport} />
          <section className="inspiration-hero">
            <div className="inspiration-eyebrow">QUORVEL</div>
            <h1 className="inspiration-heading">{texts.heading}</h1>
            <p className="inspiration-line">{texts.line}</p>
            <div className="inspiration-categories" role="group">
              {texts.categories.map((c, i) => (
                <button type="button" key={c.label} className={'inspiration-category' + (i === category ? ' active' : '')} aria-pressed={i === category} onClick={() => setCategory(i)}>
                  <span aria-hidden="true">{c.icon}</span>
                  <span>{c.label}</span>
                </button>
              ))}
            </div>
            <div className="inspiration-chips">
              {chosen.prompts.map((p) => (
                <button type="button" key={p} className="inspiration-chip" onClick={() => editInput(p)}>
                  {p}
                </button>
              ))}
            </div>
            {composer('inspiration-home-composer')}
          </section>
        </div>
      ) : (
        <div className="inspiration-conversation">
          <RendererBoundary fallback={<PlainMessages messages={messages} />}>
            <Suspense fallback={<PlainMessages messages={messages} />}>
              <MessageList messages={messages} streamingText={streamingText} sending={sending} onRedo={conversation.redoLastReply} />
            </Suspense>
          </RendererBoundary>
          {conversation.historyRefusal && (
            <div className="inspiration-history-notice" role="status">
              <span>{conversation.historyRefusal === 'tooLarge' ? t.copilot.tooLargeForHistory : t.copilot.historyStorageFull}</span>
              <button type="button" className="inspiration-history-notice-close" aria-label={t.common.close} title={t.common.close} onClick={conversation.dismissHistoryRefusal}>
                ✕
              </button>
            </div>
          )}
          {composer('inspiration-chat-composer')}
        </div>
      )}
    </div>
  );
}
