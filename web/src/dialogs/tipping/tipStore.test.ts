import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StreamChat } from '../../services/llm/llmChat';
import type { ChatChunk } from '../../services/llm/types';
import { PAYMENT_PROVIDERS } from './providers';
import { createTipStore, ORDER_FAILED, ORDER_UNREADABLE, type TipStore } from './tipStore';

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (r: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets pending promise callbacks run without moving the fake clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

let createCalls: { provider: string; amount: string; answer: Deferred<unknown> }[];
let pollCalls: { orderId: string; answer: Deferred<unknown> }[];
let errors: string[];
let available: boolean;
let store: TipStore;

const lastError = () => errors.at(-1) ?? '';
const state = () => store.getState();

function makeStore(providers = PAYMENT_PROVIDERS, random: () => number = Math.random) {
  store = createTipStore({
    random,
    createOrder: (provider, amount) => {
      const answer = deferred<unknown>();
      createCalls.push({ provider, amount, answer });
      return answer.promise;
    },
    getOrder: (orderId) => {
      const answer = deferred<unknown>();
      pollCalls.push({ orderId, answer });
      return answer.promise;
    },
    providers,
    available: () => available,
  });
  store.getState().bindErrorSink((e) => errors.push(e));
  store.getState().openTippingDialog();
}

/** Creates an order and lets it arrive. */
async function placeOrder(order: Record<string, unknown> = { orderId: 'ord_1', qrCode: 'https://pay.test/q/1', amount: '10.00' }) {
  const submitted = state().submitTipOrder('zh');
  createCalls.at(-1)!.answer.resolve(order);
  await submitted;
}

beforeEach(() => {
  vi.useFakeTimers();
  createCalls = [];
  pollCalls = [];
  errors = [];
  available = true;
  makeStore();
});
afterEach(() => {
  state().closeTippingDialog();
  vi.useRealTimers();
});

describe('tipping dialog state', () => {
  it('starts with 10, six lucky amounts, the first offered provider and no order', () => {
    expect(state()).toMatchObject({ amountText: '10', spinning: false, provider: 'alipay', order: null, status: 'pending', submitting: false });
    expect(new Set(state().luckyAmounts).size).toBe(6);
    makeStore([PAYMENT_PROVIDERS[1]]);
    expect(state().provider).toBe('wechat');
  });

  it('the lever rolls six new amounts after 620 ms and ignores presses while it spins', async () => {
    let draws = 0;
    makeStore(PAYMENT_PROVIDERS, () => {
      draws++;
      return Math.random();
    });
    state().setTipAmount('12.5');
    const before = state().luckyAmounts;
    const drawsAtStart = draws;
    state().pullLuckyLever();
    expect(state().spinning).toBe(true);
    await vi.advanceTimersByTimeAsync(300);
    state().pullLuckyLever();
    await vi.advanceTimersByTimeAsync(319);
    expect(state().spinning).toBe(true);
    expect(state().luckyAmounts).toBe(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(state().spinning).toBe(false);
    expect(state().luckyAmounts).not.toBe(before);
    expect(new Set(state().luckyAmounts).size).toBe(6);
    // One roll for the one accepted pull: the press during the spin drew nothing.
    await vi.advanceTimersByTimeAsync(2000);
    expect(draws - drawsAtStart).toBeGreaterThanOrEqual(6);
    expect(draws - drawsAtStart).toBeLessThan(12);
    expect(state().amountText).toBe('12.5');
  });
});

describe('caption', () => {
  function fakeChat(replies: (string | Error | Deferred<string>)[]) {
    const calls: { messages: unknown; systemPrompt?: string }[] = [];
    const chat: StreamChat = async function* (messages, systemPrompt): AsyncGenerator<ChatChunk> {
      calls.push({ messages, systemPrompt });
      const reply = replies[calls.length - 1];
      const text = reply instanceof Error ? Promise.reject(reply) : typeof reply === 'string' ? reply : reply.promise;
      const whole = await text;
      // Delivered in two pieces, with an empty end marker, as a stream would.
      yield { content: whole.slice(0, 2), done: false };
      yield { content: whole.slice(2), done: false };
      yield { content: '', done: true };
    };
    return { chat, calls };
  }

  it('a fixed caption shows at once and asks no model', async () => {
    const { chat, calls } = fakeChat([]);
    state().setTipAmount('35');
    state().updateAmountCaption('zh', chat);
    expect(state()).toMatchObject({ caption: '一杯星巴克大杯星冰乐', captionLoading: false });
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls).toHaveLength(0);
    state().setTipAmount('11.80');
    state().updateAmountCaption('zh', chat);
    expect(state().caption).toBe('要要发');
  });

  it('a bracket caption shows at once, then the cleaned model line 500 ms later', async () => {
    const { chat, calls } = fakeChat(['<think>嗯</think>“一碗牛肉面。”']);
    state().setTipAmount('4.99');
    state().updateAmountCaption('zh', chat);
    expect(state()).toMatchObject({ caption: '一根加料烤肠', captionLoading: true });
    await vi.advanceTimersByTimeAsync(499);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toEqual([{ messages: [{ role: 'user', content: '金额：4.99 元' }], systemPrompt: expect.stringContaining('文案高手') }]);
    await settle();
    expect(state()).toMatchObject({ caption: '一碗牛肉面', captionLoading: false });
  });

  it('typing quickly asks once per pause, about the last amount', async () => {
    const { chat, calls } = fakeChat(['三张电影票']);
    for (const text of ['1', '12', '12.5', '125']) {
      state().setTipAmount(text);
      state().updateAmountCaption('en', chat);
      await vi.advanceTimersByTimeAsync(300);
    }
    await vi.advanceTimersByTimeAsync(200);
    expect(calls).toHaveLength(1);
    expect(calls[0].messages).toEqual([{ role: 'user', content: 'Amount: CNY 125' }]);
    await settle();
    expect(state().caption).toBe('三张电影票');
  });

  it('an answer about an older amount never replaces a newer caption', async () => {
    const first = deferred<string>();
    const second = deferred<string>();
    const { chat, calls } = fakeChat([first, second]);
    state().setTipAmount('20');
    state().updateAmountCaption('zh', chat);
    await vi.advanceTimersByTimeAsync(500);
    state().setTipAmount('50');
    state().updateAmountCaption('zh', chat);
    expect(state().caption).toBe('一张周末电影票');
    await vi.advanceTimersByTimeAsync(500);
    expect(calls).toHaveLength(2);

    first.resolve('旧的回答');
    await settle();
    expect(state()).toMatchObject({ caption: '一张周末电影票', captionLoading: true });
    second.resolve('新的回答');
    await settle();
    expect(state()).toMatchObject({ caption: '新的回答', captionLoading: false });

    // And the other way round: the older answer arriving last changes nothing.
    const third = deferred<string>();
    const fourth = deferred<string>();
    const later = fakeChat([third, fourth]);
    state().setTipAmount('70');
    state().updateAmountCaption('zh', later.chat);
    await vi.advanceTimersByTimeAsync(500);
    state().setTipAmount('80');
    state().updateAmountCaption('zh', later.chat);
    await vi.advanceTimersByTimeAsync(500);
    fourth.resolve('第四');
    await settle();
    third.resolve('第三');
    await settle();
    expect(state().caption).toBe('第四');
  });

  it('a failed or empty model answer leaves the bracket caption', async () => {
    const { chat } = fakeChat([new Error('所有模型均不可用'), '<think>x</think>  ']);
    state().setTipAmount('100');
    state().updateAmountCaption('zh', chat);
    await vi.advanceTimersByTimeAsync(500);
    expect(state()).toMatchObject({ caption: '一本睡前读物', captionLoading: false });
    state().setTipAmount('101');
    state().updateAmountCaption('zh', chat);
    await vi.advanceTimersByTimeAsync(500);
    expect(state()).toMatchObject({ caption: '一本睡前读物', captionLoading: false });
  });

  it('an invalid amount waits for a magic number without asking', async () => {
    const { chat, calls } = fakeChat([]);
    for (const [text, lang, caption] of [
      ['200.01', 'zh', '等待一个神奇数字'],
      ['', 'en', 'Waiting for a magic number'],
      ['abc', 'zh', '等待一个神奇数字'],
    ]) {
      state().setTipAmount(text);
      state().updateAmountCaption(lang, chat);
      expect(state()).toMatchObject({ caption, captionLoading: false });
    }
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toHaveLength(0);
  });

  it('closing during the wait asks nothing and clears loading; the caption stays', async () => {
    const { chat, calls } = fakeChat(['不该出现']);
    state().setTipAmount('40');
    state().updateAmountCaption('zh', chat);
    state().closeTippingDialog();
    expect(state()).toMatchObject({ captionLoading: false, caption: '一张周末电影票' });
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toHaveLength(0);
    state().updateAmountCaption('zh', chat);
    expect(state().captionLoading).toBe(false);
  });
});

describe('payment order', () => {
  it('creates an order with the provider and a two-decimal amount, then polls every 3 s until paid', async () => {
    state().setTipAmount('0.5');
    const submitted = state().submitTipOrder('zh');
    expect(state().submitting).toBe(true);
    expect(createCalls.map(({ provider, amount }) => [provider, amount])).toEqual([['alipay', '0.50']]);
    createCalls[0].answer.resolve({ orderId: 'ord_1', qrCode: 'https://pay.test/q/1', amount: '0.50', status: 'created', extra: 1 });
    await submitted;
    expect(state()).toMatchObject({ order: { orderId: 'ord_1', qrCode: 'https://pay.test/q/1' }, orderAmount: '0.50', status: 'pending', submitting: false });

    await vi.advanceTimersByTimeAsync(2999);
    expect(pollCalls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(pollCalls.map((p) => p.orderId)).toEqual(['ord_1']);
    pollCalls[0].answer.resolve({ orderId: 'ord_1', status: 'pending' });
    await vi.advanceTimersByTimeAsync(3000);
    expect(pollCalls).toHaveLength(2);
    pollCalls[1].answer.resolve({ status: 'paid' });
    await settle();
    expect(state().status).toBe('paid');
    await vi.advanceTimersByTimeAsync(12000);
    expect(pollCalls).toHaveLength(2);
  });

  it.each(['closed', 'failed', 'refunded', undefined])('a poll answer %j ends the polling; a new order can follow', async (status) => {
    await placeOrder();
    await vi.advanceTimersByTimeAsync(3000);
    pollCalls[0].answer.resolve(status === undefined ? {} : { status });
    await settle();
    expect(state().status).toBe(status ?? '');
    await vi.advanceTimersByTimeAsync(9000);
    expect(pollCalls).toHaveLength(1);
    expect(state().order).not.toBeNull();

    await placeOrder({ orderId: 'ord_2', qrCode: 'q2', amount: 10 });
    expect(state()).toMatchObject({ order: { orderId: 'ord_2' }, orderAmount: '10', status: 'pending' });
    await vi.advanceTimersByTimeAsync(3000);
    expect(pollCalls.at(-1)!.orderId).toBe('ord_2');
  });

  it('a failed poll is silent and the next one follows', async () => {
    await placeOrder();
    await vi.advanceTimersByTimeAsync(3000);
    pollCalls[0].answer.reject('连接失败: refused');
    await vi.advanceTimersByTimeAsync(3000);
    expect(pollCalls).toHaveLength(2);
    expect(state()).toMatchObject({ status: 'pending', order: { orderId: 'ord_1' } });
    expect(lastError()).toBe('');
  });

  it('a slow service gets no second poll while the first is out', async () => {
    await placeOrder();
    await vi.advanceTimersByTimeAsync(9000);
    expect(pollCalls).toHaveLength(1);
    pollCalls[0].answer.resolve({ status: 'pending' });
    await vi.advanceTimersByTimeAsync(3000);
    expect(pollCalls).toHaveLength(2);
  });

  it('a paid answer about a replaced order never shows for the new one', async () => {
    await placeOrder();
    await vi.advanceTimersByTimeAsync(3000);
    const oldPoll = pollCalls[0];
    await placeOrder({ orderId: 'ord_2', qrCode: 'q2', amount: '10.00' });
    oldPoll.answer.resolve({ orderId: 'ord_1', status: 'paid' });
    await settle();
    expect(state()).toMatchObject({ status: 'pending', order: { orderId: 'ord_2' } });
  });

  it('the order id goes to the service unchanged', async () => {
    await placeOrder({ orderId: 'a b/../ü', qrCode: 'q' });
    await vi.advanceTimersByTimeAsync(3000);
    expect(pollCalls[0].orderId).toBe('a b/../ü');
  });

  it('an amount or provider change drops the order and stops the polling', async () => {
    await placeOrder();
    state().setTipAmount('20');
    expect(state()).toMatchObject({ order: null, status: 'pending' });
    await vi.advanceTimersByTimeAsync(6000);
    expect(pollCalls).toHaveLength(0);

    await placeOrder();
    errors.push('old error');
    state().setTipProvider('wechat');
    expect(state()).toMatchObject({ order: null, provider: 'wechat' });
    expect(lastError()).toBe('');
    await vi.advanceTimersByTimeAsync(6000);
    expect(pollCalls).toHaveLength(0);
  });

  describe('only the newest create request, for its amount and provider, while open, becomes the order', () => {
    it.each([
      ['the amount changed', () => state().setTipAmount('20')],
      ['the same reel was picked again', () => state().setTipAmount('10')],
      ['the provider changed', () => state().setTipProvider('wechat')],
      ['the dialog closed', () => state().closeTippingDialog()],
    ])('an order that arrives after %s is dropped', async (_what, change) => {
      const submitted = state().submitTipOrder('zh');
      change();
      expect(state().submitting).toBe(false);
      createCalls[0].answer.resolve({ orderId: 'late', qrCode: 'late-qr', amount: '10.00' });
      await submitted;
      await vi.advanceTimersByTimeAsync(6000);
      expect(state().order).toBeNull();
      expect(pollCalls).toHaveLength(0);
      if (!state().open) {
        state().openTippingDialog();
        expect(state()).toMatchObject({ order: null, status: 'pending', submitting: false });
      }
    });

    it('a failure that arrives after the change shows no error', async () => {
      const submitted = state().submitTipOrder('zh');
      state().setTipAmount('20');
      createCalls[0].answer.reject('支付服务 HTTP 500 Internal Server Error: boom');
      await submitted;
      expect(lastError()).toBe('');
    });

    it('of two requests the newer wins, whichever answers first', async () => {
      const first = state().submitTipOrder('zh');
      state().setTipAmount('20');
      const second = state().submitTipOrder('zh');
      expect(createCalls.map((c) => c.amount)).toEqual(['10.00', '20.00']);
      createCalls[1].answer.resolve({ orderId: 'new', qrCode: 'new-qr', amount: '20.00' });
      await second;
      createCalls[0].answer.resolve({ orderId: 'old', qrCode: 'old-qr', amount: '10.00' });
      await first;
      expect(state()).toMatchObject({ order: { orderId: 'new' }, orderAmount: '20.00', submitting: false });
    });
  });

  it('a refused order shows the host text; an empty failure the fallback in the language', async () => {
    let submitted = state().submitTipOrder('zh');
    createCalls[0].answer.reject('不支持的支付方式');
    await submitted;
    expect(lastError()).toBe('不支持的支付方式');
    expect(state()).toMatchObject({ order: null, submitting: false });

    submitted = state().submitTipOrder('en');
    expect(lastError()).toBe('');
    createCalls[1].answer.reject(new Error(''));
    await submitted;
    expect(lastError()).toBe(ORDER_FAILED.en);

    submitted = state().submitTipOrder('zh');
    createCalls[2].answer.reject(undefined);
    await submitted;
    expect(lastError()).toBe(ORDER_FAILED.zh);
  });

  it.each([null, 42, 'text', [], { orderId: 'x' }, { qrCode: 'q' }, { orderId: 7, qrCode: 'q' }, { orderId: 'x', qrCode: '' }])(
    'a reply %j that is no usable order becomes an error, not an order',
    async (reply) => {
      const submitted = state().submitTipOrder('zh');
      createCalls[0].answer.resolve(reply);
      await submitted;
      expect(state()).toMatchObject({ order: null, submitting: false });
      expect(lastError()).toBe(ORDER_UNREADABLE.zh);
    },
  );

  it('an order without an amount shows the amount that was sent', async () => {
    state().setTipAmount('9.9');
    await placeOrder({ orderId: 'o', qrCode: 'q', amount: { value: 9.9 } });
    expect(state().orderAmount).toBe('9.90');
  });

  it('nothing is sent for an invalid amount, while submitting, or when the build has no service', async () => {
    state().setTipAmount('0');
    await state().submitTipOrder('zh');
    state().setTipAmount('10');
    void state().submitTipOrder('zh');
    void state().submitTipOrder('zh');
    expect(createCalls).toHaveLength(1);
    available = false;
    state().setTipAmount('10');
    await state().submitTipOrder('zh');
    expect(createCalls).toHaveLength(1);
  });

  it('closing drops the order, error and submitting, and keeps amount, provider, reels and caption', async () => {
    state().setTipProvider('wechat');
    state().setTipAmount('66');
    await placeOrder();
    errors.push('something');
    const kept = { amountText: state().amountText, provider: state().provider, luckyAmounts: state().luckyAmounts, caption: state().caption };
    state().closeTippingDialog();
    expect(state()).toMatchObject({ open: false, order: null, status: 'pending', submitting: false, ...kept });
    expect(lastError()).toBe('');
    await vi.advanceTimersByTimeAsync(6000);
    expect(pollCalls).toHaveLength(0);

    state().openTippingDialog();
    expect(state()).toMatchObject({ open: true, order: null, ...kept });
  });

  it('paid, then done: the next opening shows no order', async () => {
    await placeOrder();
    await vi.advanceTimersByTimeAsync(3000);
    pollCalls[0].answer.resolve({ status: 'paid' });
    await settle();
    expect(state().status).toBe('paid');
    state().closeTippingDialog();
    state().openTippingDialog();
    expect(state()).toMatchObject({ order: null, status: 'pending' });
  });
});
