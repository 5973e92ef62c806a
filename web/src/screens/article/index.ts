export { ArticleWorkspace } from './ArticleWorkspace';
export { currentArticleText, handOverArticle, hasUnsavedArticle, useArticleSession } from './session';
export { UnsavedChangesDialog } from './UnsavedChangesDialog';
