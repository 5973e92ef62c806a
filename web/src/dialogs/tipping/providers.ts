// The payment providers the dialog can offer, and which of them this build enables.

export type PaymentProviderId = 'alipay' | 'wechat';

export interface PaymentProvider {
  provider: PaymentProviderId;
  badge: string;
  label: string;
  color: string;
}

export const PAYMENT_PROVIDERS: readonly PaymentProvider[] = [
  { provider: 'alipay', badge: '支', label: '支付宝', color: '#1677ff' },
  { provider: 'wechat', badge: '微', label: '微信支付', color: '#07c160' },
];

/** Ids written as one comma-separated text, each trimmed. */
export function parseProviderIds(text: string): string[] {
  return text.split(',').map((id) => id.trim()).filter((id) => id !== '');
}

/** The enabled rows in table order; the first row alone when none is enabled. */
export function offeredProviders(enabledIds: readonly string[]): PaymentProvider[] {
  const offered = PAYMENT_PROVIDERS.filter((p) => enabledIds.includes(p.provider));
  return offered.length > 0 ? offered : [PAYMENT_PROVIDERS[0]];
}
