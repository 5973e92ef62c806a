export { CardStudio } from './CardStudio';
export { useCardStore } from './cardStore';
