export { TippingDialog } from './TippingDialog';
export type { TippingDialogProps } from './TippingDialog';
