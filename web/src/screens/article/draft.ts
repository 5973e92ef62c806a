// The article draft: one plain local-storage text, written only on Save (and by the shell's
// materials routing), removed only by the article reset.
import { errorMessage } from '../../services/lib/errorText';

export const MARKDOWN_DRAFT_KEY = 'quorvel-markdown-draft';

export const SAMPLE_ARTICLE = [
  '# （示例）如何从零写一个排版引擎',
  '',
  '> 排版的本质，是把结构变成视觉层级。',
  '',
  '## 为什么自己动手',
  '',
  '很多人问，为什么不直接用现成工具。**性能**和**分发体积**是关键。自己写的引擎编译后是单文件，没有运行时依赖。',
  '',
  '## 核心步骤',
  '',
  '1. 解析 Markdown 得到 AST',
  '2. 按主题变量装配组件',
  '3. 跑平台校验兜底',
  '',
  '```text',
  'build(md)',
  '    → render(md)',
  '```',
  '',
  '> 好的工具会消失在使用里。',
  '',
  '## 总结',
  '',
  '固化能固化的，留给模型该做的。',
  '',
].join('\n');

/** The stored draft, or null when none is stored or storage cannot be read. */
export function storedDraft(): string | null {
  try {
    return localStorage.getItem(MARKDOWN_DRAFT_KEY);
  } catch {
    return null;
  }
}

/** The stored draft, or the sample article when none is stored or storage cannot be read. */
export function loadMarkdownDraft(): string {
  return storedDraft() ?? SAMPLE_ARTICLE;
}

export type DraftWrite = { ok: true } | { ok: false; reason: string };

/** Writes the draft; a refusal (storage full or unavailable) comes back with its reason. */
export function writeMarkdownDraft(markdown: string): DraftWrite {
  try {
    localStorage.setItem(MARKDOWN_DRAFT_KEY, markdown);
    return { ok: true };
  } catch (error) {
    return { ok: false, reason: storageFailureText(error) };
  }
}

// WebKit's quota text names neither the store nor what to do; the name of the error does.
function storageFailureText(error: unknown): string {
  if (error instanceof DOMException && error.name === 'QuotaExceededError') return 'QuotaExceededError: ' + error.message;
  return errorMessage(error);
}

export function removeMarkdownDraft(): void {
  try {
    localStorage.removeItem(MARKDOWN_DRAFT_KEY);
  } catch {
    // Nothing stored can be removed from storage that cannot be reached.
  }
}
