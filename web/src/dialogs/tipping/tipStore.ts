// The tipping dialog's state for the life of the page: amount, lucky reels, caption, provider
// and the current payment order with its polling. Closing the dialog resets only the order.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { StreamChat } from '../../services/llm/llmChat';
import { isValidAmount, orderAmountText, parseAmount, rollLuckyAmounts } from './amounts';
import { amountBracketCaption, captionRequest, cleanCaptionReply, specialAmountCaption, waitingCaption } from './captions';
import type { PaymentOrder } from './paymentClient';
import type { PaymentProvider } from './providers';

export const LEVER_SPIN_MS = 620;
export const CAPTION_WAIT_MS = 500;
export const POLL_INTERVAL_MS = 3000;

export const ORDER_FAILED = { zh: '创建支付订单失败', en: 'Failed to create payment order' };
export const ORDER_UNREADABLE = {
  zh: '支付服务返回的订单缺少订单号或二维码',
  en: 'The payment service returned an order without an id or QR code',
};

export interface TipState {
  open: boolean;
  amountText: string;
  luckyAmounts: string[];
  spinning: boolean;
  caption: string;
  captionLoading: boolean;
  provider: string;
  order: PaymentOrder | null;
  /** The amount shown after "¥" for the current order. */
  orderAmount: string;
  /** The order's last known status: "pending", "paid", "closed", "failed" or whatever the service said. */
  status: string;
  submitting: boolean;
}

export interface TipActions {
  openTippingDialog(): void;
  closeTippingDialog(): void;
  setTipAmount(text: string): void;
  pullLuckyLever(): void;
  setTipProvider(id: string): void;
  submitTipOrder(lang: string): Promise<void>;
  /** Re-derives the caption from the open flag, the amount, the language and the model. */
  updateAmountCaption(lang: string, chat: StreamChat): void;
  /** Where error lines go (the shell keeps the text); null detaches. */
  bindErrorSink(sink: ((error: string) => void) | null): void;
}

export type TipStore = StoreApi<TipState & TipActions>;

export interface TipDeps {
  createOrder(provider: string, amount: string): Promise<unknown>;
  getOrder(orderId: string): Promise<unknown>;
  providers: readonly PaymentProvider[];
  /** False when the build has no payment service; nothing is sent then. */
  available(): boolean;
  random?: () => number;
}

const pick = (texts: { zh: string; en: string }, lang: string) => (lang === 'en' ? texts.en : texts.zh);

/** A created order the dialog can show and follow, or null. */
function readOrder(reply: unknown): PaymentOrder | null {
  if (!reply || typeof reply !== 'object' || Array.isArray(reply)) return null;
  const order = reply as Record<string, unknown>;
  if (typeof order.orderId !== 'string' || order.orderId === '') return null;
  if (typeof order.qrCode !== 'string' || order.qrCode === '') return null;
  return order as PaymentOrder;
}

function shownAmount(amount: unknown, sent: string): string {
  if (typeof amount === 'string' && amount !== '') return amount;
  if (typeof amount === 'number' && Number.isFinite(amount)) return String(amount);
  return sent;
}

function statusOf(reply: unknown): string {
  if (!reply || typeof reply !== 'object') return '';
  const status = (reply as Record<string, unknown>).status;
  return typeof status === 'string' ? status : '';
}

function failureText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '';
}

export function createTipStore(deps: TipDeps): TipStore {
  const random = deps.random ?? Math.random;
  let errorSink: (error: string) => void = () => undefined;
  // Only the newest create request may become the order; a change of amount or provider and
  // closing the dialog make the running one stale.
  let createTicket = 0;
  let captionTicket = 0;
  let captionTimer: ReturnType<typeof setTimeout> | undefined;
  let pollTimer: ReturnType<typeof setInterval> | undefined;

  const store = createStore<TipState & TipActions>()((set, get) => {
    const dropOrder = () => {
      createTicket++;
      set({ order: null, orderAmount: '', status: 'pending', submitting: false });
      errorSink('');
    };

    async function askModel(ticket: number, amount: number, lang: string, chat: StreamChat) {
      try {
        const { messages, systemPrompt } = captionRequest(amount, lang);
        let reply = '';
        for await (const chunk of chat(messages, systemPrompt)) reply += chunk.content;
        const line = cleanCaptionReply(reply);
        if (ticket === captionTicket && line !== '') set({ caption: line });
      } catch {
        // The bracket caption stays.
      } finally {
        if (ticket === captionTicket) set({ captionLoading: false });
      }
    }

    return {
      open: false,
      amountText: '10',
      luckyAmounts: rollLuckyAmounts(random),
      spinning: false,
      caption: '',
      captionLoading: false,
      provider: deps.providers[0].provider,
      order: null,
      orderAmount: '',
      status: 'pending',
      submitting: false,

      openTippingDialog() {
        set({ open: true });
        errorSink('');
      },

      closeTippingDialog() {
        captionTicket++;
        clearTimeout(captionTimer);
        set({ open: false, captionLoading: false });
        dropOrder();
      },

      setTipAmount(text) {
        set({ amountText: text });
        dropOrder();
      },

      setTipProvider(id) {
        set({ provider: id });
        dropOrder();
      },

      pullLuckyLever() {
        if (get().spinning) return;
        set({ spinning: true });
        setTimeout(() => {
          set({ luckyAmounts: rollLuckyAmounts(random), spinning: false });
        }, LEVER_SPIN_MS);
      },

      async submitTipOrder(lang) {
        const start = get();
        const amount = parseAmount(start.amountText);
        if (!start.open || start.submitting || !isValidAmount(amount) || !deps.available()) return;
        const ticket = ++createTicket;
        const sent = orderAmountText(amount);
        set({ submitting: true, order: null, orderAmount: '', status: 'pending' });
        errorSink('');
        try {
          const reply = await deps.createOrder(start.provider, sent);
          if (ticket !== createTicket) return;
          const order = readOrder(reply);
          if (order) set({ order, orderAmount: shownAmount(order.amount, sent), status: 'pending' });
          else errorSink(pick(ORDER_UNREADABLE, lang));
        } catch (error) {
          if (ticket !== createTicket) return;
          errorSink(failureText(error) || pick(ORDER_FAILED, lang));
        } finally {
          if (ticket === createTicket) set({ submitting: false });
        }
      },

      updateAmountCaption(lang, chat) {
        const ticket = ++captionTicket;
        clearTimeout(captionTimer);
        const { open, amountText } = get();
        if (!open) {
          set({ captionLoading: false });
          return;
        }
        const amount = parseAmount(amountText);
        if (!isValidAmount(amount)) {
          set({ caption: waitingCaption(lang), captionLoading: false });
          return;
        }
        const special = specialAmountCaption(amount, lang);
        if (special !== '') {
          set({ caption: special, captionLoading: false });
          return;
        }
        set({ caption: amountBracketCaption(amount, lang), captionLoading: true });
        captionTimer = setTimeout(() => void askModel(ticket, amount, lang, chat), CAPTION_WAIT_MS);
      },

      bindErrorSink(sink) {
        errorSink = sink ?? (() => undefined);
      },
    };
  });

  // Polling follows the order, its status and the open flag: any change of them stops the
  // timer, and a new one starts while all three still call for it.
  const restartPolling = (s: TipState) => {
    clearInterval(pollTimer);
    pollTimer = undefined;
    const asked = s.order;
    if (!s.open || !asked || s.status !== 'pending') return;
    let inFlight = false;
    pollTimer = setInterval(() => {
      // A slow service gets no second request while the first is still out.
      if (inFlight) return;
      inFlight = true;
      deps
        .getOrder(asked.orderId)
        .then(
          (reply) => {
            // An answer about an order that was dropped or replaced meanwhile is ignored.
            if (store.getState().order === asked) store.setState({ status: statusOf(reply) });
          },
          () => undefined,
        )
        .finally(() => {
          inFlight = false;
        });
    }, POLL_INTERVAL_MS);
  };
  store.subscribe((s, prev) => {
    if (s.order !== prev.order || s.status !== prev.status || s.open !== prev.open) restartPolling(s);
  });

  return store;
}
