// The "AI✦" mark carried by every control that calls a language model.
import type { CSSProperties } from 'react';

const MARK_STYLE: CSSProperties = {
  display: 'inline-flex',
  alignItems: 'center',
  marginRight: 5,
  fontSize: '0.72em',
  fontWeight: 800,
  lineHeight: 1,
  letterSpacing: 0,
  position: 'relative',
  top: '-0.08em',
  opacity: 0.82,
};

export function aiUsageLabel(lang: string): string {
  return lang === 'zh' ? '此功能会使用 AI 大模型' : 'This feature uses an AI model';
}

export function AiUsageMark({ lang }: { lang: string }) {
  const label = aiUsageLabel(lang);
  return (
    <span className="ai-usage-mark" aria-label={label} title={label} style={MARK_STYLE}>
      AI✦
    </span>
  );
}
