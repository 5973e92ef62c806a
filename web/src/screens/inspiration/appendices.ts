// The context appendices of the chat's system prompt, and the prompt itself.
import type { KnowledgeChunk, MemoryEntry, Skill } from './contextStores';

const RULE = '\n\n---\n';
const MEMORY_LIMIT = 10;

export function formatSkillsAppendix(skills: Skill[]): string {
  if (skills.length === 0) return '';
  const parts = skills.map((s) => '### ' + s.name + '\n\n' + s.content);
  return RULE + '## 参考技能库\n\n' + parts.join('\n\n---\n\n');
}

export function formatMemoryAppendix(entries: MemoryEntry[], locale?: string): string {
  if (entries.length === 0) return '';
  const lines = entries
    .slice(0, MEMORY_LIMIT)
    .map((e) => '- [' + new Date(e.createdAt).toLocaleDateString(locale) + '] ' + e.summary);
  return RULE + '## 历史记忆\n\n' + lines.join('\n');
}

export function formatKnowledgeAppendix(chunks: KnowledgeChunk[]): string {
  if (chunks.length === 0) return '';
  return RULE + '## 相关知识库内容\n\n' + chunks.map((c, i) => '[' + (i + 1) + '] ' + c.text).join('\n\n');
}

export function buildAssistantSystemPrompt(skills: string, memory: string, knowledge: string, lang: string): string {
  if (lang === 'en') {
    return 'You are a professional AI assistant.' + skills + memory + knowledge + '\n\nAnswer in concise, accurate English.';
  }
  return '你是一个专业的 AI 助手。' + skills + memory + knowledge + '\n\n请用简洁、准确的中文回答问题。';
}
