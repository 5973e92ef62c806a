// The page's one tipping state, created at page start with the build's providers.
import { createPaymentOrder, getPaymentOrder } from './paymentClient';
import { isTippingAvailable, OFFERED_PAYMENT_PROVIDERS } from './paymentSettings';
import { createTipStore } from './tipStore';

export const tipStore = createTipStore({
  createOrder: createPaymentOrder,
  getOrder: getPaymentOrder,
  providers: OFFERED_PAYMENT_PROVIDERS,
  available: isTippingAvailable,
});
