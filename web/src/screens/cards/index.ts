export { CardStudio } from './CardStudio';
