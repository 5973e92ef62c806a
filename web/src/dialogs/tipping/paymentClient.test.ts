import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({
  desktop: false,
  calls: [] as { command: string; args: Record<string, unknown> }[],
  answer: (() => Promise.resolve(null)) as (command: string) => Promise<unknown>,
}));
vi.mock('../../bridge', () => ({
  isDesktopHost: () => bridge.desktop,
  invoke: (command: string, args: Record<string, unknown>) => {
    bridge.calls.push({ command, args });
    return bridge.answer(command);
  },
}));

const BUILD_URL = 'https://pay.example.test';
const AUTOMATION = '__QUORVEL_AUTOMATION__';

async function loadClient(buildUrl = BUILD_URL) {
  vi.resetModules();
  vi.stubEnv('VITE_PAYMENT_BASE_URL', buildUrl);
  const client = await import('./paymentClient');
  const settings = await import('./paymentSettings');
  return { ...client, ...settings };
}

const fetchCalls: { url: string; init?: RequestInit }[] = [];
function answerFetch(status: number, body: string) {
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    fetchCalls.push({ url, init });
    return new Response(body, { status, headers: { 'content-type': 'application/json' } });
  });
}

beforeEach(() => {
  bridge.desktop = false;
  bridge.calls = [];
  fetchCalls.length = 0;
  vi.stubGlobal('window', {});
});
afterEach(() => {
  vi.unstubAllEnvs();
  vi.unstubAllGlobals();
});

describe('payment settings', () => {
  it('uses the build address without trailing slashes, and none when the build has none', async () => {
    expect((await loadClient('https://pay.example.test//')).paymentBaseUrl()).toBe('https://pay.example.test');
    const none = await loadClient('');
    expect(none.paymentBaseUrl()).toBe('');
    expect(none.isTippingAvailable()).toBe(false);
  });

  it('takes the end-to-end address only when the window carries one', async () => {
    const s = await loadClient('');
    (window as unknown as Record<string, unknown>)[AUTOMATION] = { paymentBaseUrl: 'http://127.0.0.1:4100/' };
    expect(s.paymentBaseUrl()).toBe('http://127.0.0.1:4100');
    expect(s.isTippingAvailable()).toBe(true);
    for (const odd of [{ paymentBaseUrl: 42 }, { other: 'x' }, 'http://127.0.0.1:1', null]) {
      (window as unknown as Record<string, unknown>)[AUTOMATION] = odd;
      expect(s.paymentBaseUrl()).toBe('');
    }
  });

  it('offers alipay alone in this build', async () => {
    const s = await loadClient();
    expect(s.ENABLED_PAYMENT_PROVIDER_IDS).toBe('alipay');
    expect(s.OFFERED_PAYMENT_PROVIDERS.map((p) => p.provider)).toEqual(['alipay']);
  });
});

describe('payment client inside the host', () => {
  it('relays both requests through the host commands with the base address', async () => {
    const c = await loadClient();
    bridge.desktop = true;
    bridge.answer = async (command) => (command === 'payment_create_order' ? { orderId: 'o1', qrCode: 'q' } : { status: 'paid' });
    expect(await c.createPaymentOrder('alipay', '10.00')).toEqual({ orderId: 'o1', qrCode: 'q' });
    expect(await c.getPaymentOrder('o1')).toEqual({ status: 'paid' });
    expect(bridge.calls).toEqual([
      { command: 'payment_create_order', args: { baseUrl: BUILD_URL, provider: 'alipay', amount: '10.00' } },
      { command: 'payment_get_order', args: { baseUrl: BUILD_URL, orderId: 'o1' } },
    ]);
    expect(fetchCalls).toHaveLength(0);
  });

  it("passes the host's refusal text on unchanged", async () => {
    const c = await loadClient();
    bridge.desktop = true;
    bridge.answer = () => Promise.reject('支付订单号格式无效');
    await expect(c.getPaymentOrder('a/b')).rejects.toBe('支付订单号格式无效');
    expect(bridge.calls[0].args.orderId).toBe('a/b');
  });
});

describe('payment client in a plain browser', () => {
  it('posts the provider and amount as JSON and reads the reply', async () => {
    const c = await loadClient();
    answerFetch(201, '{"orderId":"o1","qrCode":"q","amount":"10.00"}');
    expect(await c.createPaymentOrder('alipay', '10.00')).toEqual({ orderId: 'o1', qrCode: 'q', amount: '10.00' });
    expect(fetchCalls[0].url).toBe(BUILD_URL + '/api/payments/orders');
    expect(fetchCalls[0].init?.method).toBe('POST');
    expect(fetchCalls[0].init?.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(JSON.parse(String(fetchCalls[0].init?.body))).toEqual({ provider: 'alipay', amount: '10.00' });
  });

  it.each([
    [400, '{"error":"amount too small"}', 'amount too small'],
    [500, '{"message":"x"}', 'Failed to create payment order'],
    [502, '{"error":7}', 'Failed to create payment order'],
  ])('a create answered %s fails with %j', async (status, body, message) => {
    const c = await loadClient();
    answerFetch(status, body);
    await expect(c.createPaymentOrder('alipay', '1.00')).rejects.toThrow(message);
  });

  it('reads an order with its id as one encoded path segment', async () => {
    const c = await loadClient();
    answerFetch(200, '{"status":"pending"}');
    expect(await c.getPaymentOrder('a b/c')).toEqual({ status: 'pending' });
    expect(fetchCalls[0].url).toBe(BUILD_URL + '/api/payments/orders/a%20b%2Fc');
    answerFetch(404, '{"error":"gone"}');
    await expect(c.getPaymentOrder('x')).rejects.toThrow('Payment service HTTP 404');
  });
});
