export { ArticleWorkspace } from './ArticleWorkspace';
export { handOverArticle, hasUnsavedArticle, useArticleSession } from './session';
export { UnsavedChangesDialog } from './UnsavedChangesDialog';
