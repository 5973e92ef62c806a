// Build settings of tipping: the payment service's address and the enabled providers, both
// fixed when the page is built (VITE_PAYMENT_BASE_URL, VITE_ENABLED_PAYMENT_PROVIDER_IDS).
// The end-to-end build of the host may hand the page a stand-in service's address through a
// read-only value on the window; the product never defines it.
import { offeredProviders, parseProviderIds, type PaymentProvider } from './providers';

/** The window member the end-to-end build defines before the page runs. */
export const AUTOMATION_GLOBAL = '__QUORVEL_AUTOMATION__';

const env = import.meta.env as Record<string, string | undefined>;

/** The payment service's origin without trailing slashes; empty when the build has none. */
export const PAYMENT_BASE_URL = trimBase(env.VITE_PAYMENT_BASE_URL ?? '');

export const ENABLED_PAYMENT_PROVIDER_IDS = env.VITE_ENABLED_PAYMENT_PROVIDER_IDS ?? 'alipay';

export const OFFERED_PAYMENT_PROVIDERS: readonly PaymentProvider[] = offeredProviders(
  parseProviderIds(ENABLED_PAYMENT_PROVIDER_IDS),
);

function trimBase(text: string): string {
  return text.trim().replace(/\/+$/, '');
}

function automationBaseUrl(): string {
  if (typeof window === 'undefined') return '';
  const settings = (window as unknown as Record<string, unknown>)[AUTOMATION_GLOBAL];
  if (!settings || typeof settings !== 'object') return '';
  const value = (settings as Record<string, unknown>).paymentBaseUrl;
  return typeof value === 'string' ? trimBase(value) : '';
}

/** Where orders go: the end-to-end stand-in when one is given, else the build's address. */
export function paymentBaseUrl(): string {
  return automationBaseUrl() || PAYMENT_BASE_URL;
}

/** False when the build has no payment service: the dialog then sends no request. */
export function isTippingAvailable(): boolean {
  return paymentBaseUrl() !== '';
}
