// The home view's own texts, chosen by language.

export interface PromptCategory {
  icon: string;
  label: string;
  prompts: string[];
}

const ZH = {
  placeholder: '今天想创作什么？输入主题、粘贴素材或直接提问',
  heading: '灵感，从这里开始',
  line: '你的智能内容创作伙伴',
  usesAi: '使用 AI 大模型',
  categories: [
    { icon: '✦', label: '内容创作', prompts: ['公众号文章', '爆款标题', '内容润色', '选题策划'] },
    { icon: '▤', label: '信息整理', prompts: ['提炼摘要', '整理大纲', '改写成卡片', '生成行动清单'] },
    { icon: '◈', label: '创意灵感', prompts: ['头脑风暴', '换个角度', '创意文案', '视觉卡片构思'] },
  ] as PromptCategory[],
};

const EN: typeof ZH = {
  placeholder: 'What would you like to create? Add a topic, paste material, or ask a question',
  heading: 'Start with an idea',
  line: 'Your intelligent publishing partner',
  usesAi: 'Uses an AI model',
  categories: [
    { icon: '✦', label: 'Writing', prompts: ['WeChat article', 'Catchy titles', 'Polish content', 'Topic planning'] },
    { icon: '▤', label: 'Organize', prompts: ['Summarize', 'Build an outline', 'Turn into cards', 'Create action items'] },
    { icon: '◈', label: 'Ideation', prompts: ['Brainstorm', 'Find a new angle', 'Creative copy', 'Visual card ideas'] },
  ],
};

// Like the shared dictionaries: English only for "en", Chinese for anything else.
export const homeTexts = (lang: string): typeof ZH => (lang === 'en' ? EN : ZH);
