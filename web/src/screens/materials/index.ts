export { MaterialsScreen } from './MaterialsScreen';
