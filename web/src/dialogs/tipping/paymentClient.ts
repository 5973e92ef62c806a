// Creating and reading payment orders: through the host inside the desktop program, with the
// web view's fetch in a plain browser.
import { invoke, isDesktopHost } from '../../bridge';
import { paymentBaseUrl } from './paymentSettings';

/** The members of the service's order that the dialog reads; other members pass unread. */
export interface PaymentOrder {
  orderId: string;
  qrCode: string;
  amount?: unknown;
  status?: unknown;
  [member: string]: unknown;
}

const ORDERS_PATH = '/api/payments/orders';

/** True when the page runs inside the host. */
export const hasHostInternals = isDesktopHost;

function memberText(value: unknown, member: string): string | undefined {
  if (!value || typeof value !== 'object') return undefined;
  const text = (value as Record<string, unknown>)[member];
  return typeof text === 'string' ? text : undefined;
}

/** The service's reply to a create request; a failure carries the host's or service's text. */
export async function createPaymentOrder(provider: string, amount: string): Promise<unknown> {
  const baseUrl = paymentBaseUrl();
  if (hasHostInternals()) return invoke('payment_create_order', { baseUrl, provider, amount });
  const response = await fetch(baseUrl + ORDERS_PATH, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ provider, amount }),
  });
  const reply: unknown = await response.json();
  if (!response.ok) throw new Error(memberText(reply, 'error') || 'Failed to create payment order');
  return reply;
}

/** The service's reply to a read request for one order. */
export async function getPaymentOrder(orderId: string): Promise<unknown> {
  const baseUrl = paymentBaseUrl();
  if (hasHostInternals()) return invoke('payment_get_order', { baseUrl, orderId });
  const response = await fetch(baseUrl + ORDERS_PATH + '/' + encodeURIComponent(orderId));
  if (!response.ok) throw new Error('Payment service HTTP ' + response.status);
  return response.json();
}
