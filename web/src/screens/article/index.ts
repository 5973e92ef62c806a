export { ArticleWorkspace } from './ArticleWorkspace';
