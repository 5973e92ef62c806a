export { InspirationScreen } from './InspirationScreen';
export type { InspirationScreenProps } from './InspirationScreen';
