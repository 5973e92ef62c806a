// Long pastes for the inspiration chat and a way to send one as a user would paste it: plain
// words in paragraphs, and dense Markdown (every line marked up), each cut to an exact length.
import { execFileSync } from 'node:child_process';
import { PATIENCE_MS, START_URL, afterFrames, setFieldValue, waitFor } from './harness.mjs';

const WORDS = ['the', 'quiet', 'river', 'carries', 'light', '灵感', '段落', '文章', 'morning', 'paper', '编辑', 'window', '读者', 'story'];

/** `chars` characters of plain words: lines of about 80 characters, a blank line every eight lines. */
export function plainWords(chars) {
  const out = [];
  let size = 0;
  for (let line = 0; size < chars; line++) {
    const words = [];
    for (let w = 0; words.join(' ').length < 80; w++) words.push(WORDS[(line * 7 + w * 3) % WORDS.length]);
    const text = words.join(' ') + (line % 8 === 7 ? '\n\n' : '\n');
    out.push(text);
    size += text.length;
  }
  return out.join('').slice(0, chars).trimEnd();
}

/** `chars` characters of Markdown with headings, emphasis, code, links, lists, tables and quotes on every line. */
export function denseMarkdown(chars) {
  const out = [];
  let size = 0;
  for (let n = 1; size < chars; n++) {
    const block =
      `## 第 ${n} 节 **重点** \`code\`\n\n` +
      `**加粗${n}** *斜体* ~~删除~~ \`行内代码\` [链接](https://example.com/${n}) www.example.com/${n}\n\n` +
      `- **要点** \`一\`\n  - *二* [三](https://example.com/s${n})\n- [ ] 待办 **${n}**\n\n` +
      `| **列** | \`码\` | [链](https://example.com/t${n}) |\n|---|:---:|---:|\n| *甲* | **乙** | ~~丙~~ |\n\n` +
      `> **引用** \`${n}\`\n> > *嵌套* [链接](https://example.com/q${n})\n\n`;
    out.push(block);
    size += block.length;
  }
  return out.join('').slice(0, chars).trimEnd();
}

/** An ordinary table of about `chars` characters: a head and rows of about 43 characters, as a model writes one. */
export function ordinaryTable(chars) {
  const rows = ['| 序号 | 名称 | 说明 | 数量 |', '|---|---|---|---:|'];
  let size = rows.join('\n').length;
  for (let n = 1; size < chars; n++) {
    const row = `| ${n} | 项目${n % 97} | 第 ${n} 行的**说明**文字 | ${(n * 37) % 1000} |`;
    rows.push(row);
    size += row.length + 1;
  }
  return rows.join('\n');
}

/** An ordinary list of about `chars` characters, items of one line with a second level now and then. */
export function ordinaryList(chars) {
  const items = [];
  let size = 0;
  for (let n = 1; size < chars; n++) {
    const item = n % 5 === 0 ? `  - 第 ${n} 条的*补充*说明` : `- 第 ${n} 条要点：写清**重点**和\`细节\``;
    items.push(item);
    size += item.length + 1;
  }
  return items.join('\n');
}

/** The settings that point the chat at a mock OpenAI-compatible server at `origin`. */
export const mockModelConfig = (origin) => ({
  llmConfig: { provider: 'custom', baseUrl: `${origin}/v1`, model: 'mock-model' },
  providerConfigs: { custom: { baseUrl: `${origin}/v1`, model: 'mock-model' } },
  fallbacks: [],
  theme: 'dark',
});

/** Stores `config` as the page's settings (and `lang` as its language) and opens the home view afresh. */
export async function openChatWith(driver, config, lang = 'zh') {
  await driver.executeScript(
    `localStorage.clear();
     localStorage.setItem('quorvel-config', JSON.stringify({ state: arguments[0], version: 0 }));
     localStorage.setItem('my-app-lang', JSON.stringify({ state: { lang: arguments[1] }, version: 0 }));`,
    config,
    lang,
  );
  // The page left behind holds a megabyte conversation and can take a while to go: the composer
  // waited for is the new page's, not one still showing on the old.
  await driver.executeScript('window.__quorvelLeaving = true');
  await driver.get(START_URL);
  await waitFor('the composer', () =>
    driver.executeScript("return !window.__quorvelLeaving && document.readyState === 'complete' && !!document.querySelector('.inspiration-page textarea')"));
}

/**
 * Puts `text` into the composer as a paste does (one input event), and waits until it may be sent.
 * In long runs of the suite a value put in just after the home view opened was found gone a few
 * frames later (the composer empty, send disabled), so the value is put again until it holds
 * over ten frames.
 */
export async function pasteText(driver, text) {
  const holds = () =>
    driver.executeScript(
      "return document.querySelector('.inspiration-page textarea')?.value.length === arguments[0] && document.querySelector('.inspiration-send-button')?.disabled === false",
      text.length,
    );
  for (let attempt = 0; attempt < 5; attempt++) {
    await setFieldValue(driver, '.inspiration-page textarea', text);
    await afterFrames(driver, 10);
    if (await holds()) return;
  }
  const state = await driver.executeScript("return { areas: [...document.querySelectorAll('textarea')].map((a) => [a.className, a.value.length]), send: document.querySelector('.inspiration-send-button')?.disabled }");
  throw new Error(`the pasted text does not stay in the composer: ${JSON.stringify(state)}`);
}

/** Waits until the last reply shows `reply`. */
export const replyShown = (driver, reply, ms = PATIENCE_MS) =>
  waitFor(
    'the reply',
    () => driver.executeScript("return [...document.querySelectorAll('.chat-message-assistant .chat-markdown')].at(-1)?.textContent === arguments[0]", reply),
    ms,
  );

/** Texts that cost the Markdown parser far more than their length: brackets, emphasis runs, nesting. */
export const stallingMarkdown = {
  brackets: '['.repeat(49_500) + ']'.repeat(49_500),
  emphasis: '*_'.repeat(49_500),
  quotes: '>'.repeat(99_000),
};

/** An ordinary reply of about 1,100 characters: headings, emphasis, a list, a table and code. */
export function ordinaryReply(n = 1) {
  const parts = [`## 第 ${n} 个回答`];
  for (let i = 1; i <= 4; i++) {
    parts.push(`第 ${i} 段：这里有**加粗的要点**、*斜体的说明*、\`行内代码\`和[一个链接](https://example.com/${n}/${i})，写得像一篇普通的回答那样长。`.repeat(3));
  }
  parts.push('- 第一条要点\n- 第二条要点\n  - 下一层的说明\n- 第三条要点');
  parts.push('| 名称 | 数量 | 说明 |\n|---|:---:|---:|\n| 甲 | 1 | **重要** |\n| 乙 | 2 | `代码` |');
  parts.push('```js\nconst answer = 42;\nconsole.log(answer);\n```');
  parts.push('> 最后一句引用，作为结尾。');
  return parts.join('\n\n');
}

/** Waits until the last reply is drawn whole as Markdown: its heading and table, and its actions. */
export const replyDrawn = (driver, heading, ms = PATIENCE_MS) =>
  waitFor(
    `the reply "${heading}" drawn as Markdown`,
    () =>
      driver.executeScript(
        `const replies = document.querySelectorAll('.chat-message-assistant');
         const last = replies[replies.length - 1];
         const page = last && last.querySelector('.chat-markdown');
         return !!page && page.querySelector('h2')?.textContent === arguments[0] && !!page.querySelector('table')
           && !page.querySelector('.chat-long-text') && !!last.querySelector('.chat-response-actions');`,
        heading,
      ),
    ms,
  );

/** A script that keeps the longest gap between two animation frames in `window.__frames.longest` while `running`. */
export const FRAME_PROBE = `window.__frames = { longest: 0, last: performance.now(), running: true };
  const tick = () => {
    const now = performance.now();
    const frames = window.__frames;
    frames.longest = Math.max(frames.longest, now - frames.last);
    frames.last = now;
    if (frames.running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

/** Ends the program's processes: a page still held would keep the driver waiting. */
export function killProgram(app) {
  for (const pid of app.pids()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // gone already
    }
  }
}

/** What the X clipboard holds as text; empty while it holds nothing. */
export function clipboard() {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'UTF8_STRING'], { encoding: 'utf8', maxBuffer: 64 << 20, stdio: ['ignore', 'pipe', 'ignore'] });
  } catch {
    return ''; // nothing on the clipboard yet
  }
}
