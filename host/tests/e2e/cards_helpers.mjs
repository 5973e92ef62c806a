// Helpers shared by the card studio's end-to-end tests: the screen, pictures handed to its file
// input, the PNG files it downloads and their pixels.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { By, reloadPage, waitFor } from './harness.mjs';

export { waitFor };

export async function openStudio(app) {
  await app.driver.findElement(By.xpath("//nav//button[contains(., '卡片') or contains(., 'Card')]")).click();
  await waitFor('the card studio', () =>
    app.driver.executeScript("return !!document.querySelector('[data-screen=\"card\"] [data-card-pane=\"layout\"]')"));
}

/** Reloads the page on this stored card state (cards, theme, active index...). */
export async function startOnCardState(driver, state) {
  await driver.executeScript("localStorage.setItem('quorvel-card-results', JSON.stringify({ version: 0, state: arguments[0] }))", state);
  await reloadPage(driver);
}

/** A card of one section, as the card store holds it. */
export const oneSectionCard = (title, body) => ({ copy: { title, subtitle: '', sections: [{ heading: '要点', body }], footer: '' }, plan: null });

/** Width and height from a PNG's IHDR chunk. */
export function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${file} is no PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

/** The colour of one pixel as [r, g, b]. */
export function pixel(file, x, y) {
  const text = execFileSync('convert', [file, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:'], { encoding: 'utf8' });
  return text.trim().split(',').map(Number);
}

/** How much the pixels of a w × h box round (x, y) differ, 0 (one colour) to 0.5. */
export function spread(file, x, y, w = 100, h = w) {
  const crop = `${w}x${h}+${Math.round(x - w / 2)}+${Math.round(y - h / 2)}`;
  const text = execFileSync('convert', [file, '-crop', crop, '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' });
  // A box of one colour can come out as "-nan" (a variance a rounding below 0).
  return /nan/i.test(text) ? 0 : Number(text);
}

export const solidPng = (colour, w = 120, h = 90) => execFileSync('convert', ['-size', `${w}x${h}`, `xc:${colour}`, 'png:-']);

/** A photo-size JPEG of noise, 1-2 MB like a camera's picture; `seed` makes each one different. */
export const noiseJpeg = (seed = 1) =>
  execFileSync('convert', ['-seed', String(seed), '-size', '1800x1350', 'xc:gray', '+noise', 'Random', '-quality', '86', 'jpeg:-'], {
    maxBuffer: 16 << 20,
  });

export function downloads(app) {
  const dir = app.profile.downloads;
  return existsSync(dir) ? readdirSync(dir).filter((n) => n.endsWith('.png')).sort() : [];
}

export function clearDownloads(app) {
  for (const name of readdirSync(app.profile.downloads)) rmSync(path.join(app.profile.downloads, name), { force: true });
}

export async function waitForDownloads(app, names) {
  await waitFor(`downloads ${names.join(', ')}`, () => {
    const have = downloads(app);
    // WebKit writes into a .wkdownload file and gives it its name once the file is complete.
    return names.every((n) => have.includes(n)) && names.every((n) => readFileSync(path.join(app.profile.downloads, n)).length > 100);
  });
}

/** Hands a picture file to the studio's hidden file input, as the picker would. */
export async function uploadPicture(app, bytes, name, type = 'image/png') {
  await app.driver.executeScript(
    `const input = document.querySelector('[data-card-image-input]');
     const data = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const transfer = new DataTransfer();
     transfer.items.add(new File([data], arguments[1], { type: arguments[2] }));
     input.files = transfer.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));`,
    bytes.toString('base64'),
    name,
    type,
  );
}

// A full-length card: six sections of about 50 characters and a long title, the most the
// generation prompt asks of a model.
const BODIES = [
  '先弄清楚模型能做什么、不能做什么，再决定把它放在产品的哪一个环节里，避免为了用而用。',
  '提示词要写清角色、任务、输入格式和输出格式，并用几个真实例子反复验证它是否稳定可靠。',
  '把公司文档切成合适的片段存进向量库，检索时先召回再重排，回答里注明出处方便用户核对。',
  '用一组固定的测试问题衡量每次改动的效果，记录准确率、延迟和成本，不要只凭感觉做判断。',
  '接口调用要有超时、重试和降级方案，模型服务出问题时，用户至少还能得到一个明确的提示。',
  '上线之后持续收集用户反馈和失败案例，定期更新提示词与知识库，让系统随着使用越来越好。',
];
export const SIX = {
  title: '一个周末读懂大模型应用开发的核心要点',
  subtitle: '从原理到落地的六个关键步骤',
  sections: BODIES.map((body, i) => ({ heading: ['认清边界', '写好提示', '接入知识', '评测效果', '稳定运行', '持续迭代'][i], body })),
  footer: '大模型实践笔记',
};

// Six sections of about 50 characters under a title of three lines or more, and the same under a
// title of one line: cards that fill the body box in most styles.
const WEEKEND = {
  subtitle: '从一个周末的小项目开始，逐步建立可靠的工程习惯',
  sections: [
    ['搭好环境', '先装好编译器和包管理工具，跑通第一个能打印问候的小程序，再确认编辑器的自动补全和报错提示都能够正常地工作。'],
    ['读懂所有权', '先理解变量在什么时候被移动、借用和释放，这是写出安全可靠代码的关键，也是很多新手最容易卡住的地方之一。'],
    ['处理错误', '不要在代码里到处直接解包结果，用明确的错误类型把失败一层层传递出去，让调用者决定如何重试、降级或者提示用户。'],
    ['写点测试', '给每个公开的函数写几个小测试，覆盖正常输入和各种边界情况，每次修改之后都完整地跑一遍，尽早发现回归的问题。'],
    ['组织模块', '把代码按功能拆成几个独立的模块，公开的接口保持小而清楚，内部细节都藏起来，以后重构时才不会牵一发而动全身。'],
    ['发布分享', '写好说明文档和几个使用示例，打上版本号发布出去，认真收集别人的反馈意见，再决定下一个周末要重点改进哪些地方。'],
  ].map(([heading, body]) => ({ heading, body })),
  footer: '系统编程周末笔记',
};
export const LONG_TITLE_SIX = { ...WEEKEND, title: '这是一个非常非常长的卡片标题，用来检查标题在各种风格下是否会溢出、被截断或者压住下面的正文段落内容' };
export const SHORT_TITLE_SIX = { ...WEEKEND, title: '一个周末入门系统编程语言' };

/**
 * A page script: how far what card `arguments[0]` draws in its body reaches below the body box
 * (into the footer, or the room above a picture at its end), in canvas pixels; negative while it
 * stays above. `glyphs`: its text's lines (what a line clamp or a clipping box hides left out);
 * `painted`: what its sections draw round their text (frames, grounds, rules); `boxes`: the
 * sections' whole boxes, padding and all; null where there is none. With `arguments[1]`, the body is measured drawn at that
 * zoom instead of its own (then put back as it was, before anything is painted).
 */
export const DRAWN_BELOW_BODY = `
  const frame = document.querySelector('[data-card-index="' + arguments[0] + '"] [data-card-frame]');
  const body = frame.querySelector('[data-card-body-box]');
  const zoomed = body.firstElementChild;
  const own = zoomed.style.zoom;
  if (arguments[1] != null) zoomed.style.zoom = String(arguments[1]);
  try {
    const scale = frame.getBoundingClientRect().width / frame.offsetWidth;
    const bottom = body.getBoundingClientRect().bottom;
    // The web view gives the rectangles inside a zoomed box divided by its zoom.
    const k = body.getBoundingClientRect().width / zoomed.getBoundingClientRect().width;
    const below = (y) => (y * k - bottom) / scale;
    // How far down an element may be seen: the boxes round it that clip it.
    const clipOf = (el) => {
      let limit = Infinity;
      for (let up = el.parentElement; up && up !== body; up = up.parentElement) {
        if (getComputedStyle(up).overflowY !== 'visible') limit = Math.min(limit, up.getBoundingClientRect().bottom);
      }
      return limit;
    };
    const seen = (c) => c && c !== 'transparent' && !/rgba\\(.*,\\s*0\\)$/.test(c);
    const side = (s, name) => parseFloat(s['border' + name + 'Width']) > 0 && !['none', 'hidden'].includes(s['border' + name + 'Style']) && seen(s['border' + name + 'Color']);
    const out = { glyphs: -Infinity, painted: -Infinity, boxes: -Infinity };
    const walker = document.createTreeWalker(zoomed, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent.trim()) continue;
      const el = node.parentElement;
      const box = el.getBoundingClientRect();
      const limit = Math.min(clipOf(el), box.bottom);
      range.selectNodeContents(node);
      for (const line of range.getClientRects()) {
        if (line.height === 0 || line.top >= limit) continue;
        out.glyphs = Math.max(out.glyphs, below(Math.min(line.bottom, limit)));
      }
    }
    for (const section of zoomed.querySelectorAll('[data-card-section]')) {
      out.boxes = Math.max(out.boxes, below(section.getBoundingClientRect().bottom));
      for (const el of [section, ...section.querySelectorAll('*')]) {
        const s = getComputedStyle(el);
        const drawn = seen(s.backgroundColor) || s.boxShadow !== 'none' || side(s, 'Left') || side(s, 'Right') || side(s, 'Bottom');
        if (drawn) out.painted = Math.max(out.painted, below(Math.min(el.getBoundingClientRect().bottom, clipOf(el))));
      }
    }
    // Nothing of a kind drawn: null.
    for (const key of Object.keys(out)) if (out[key] === -Infinity) out[key] = null;
    return { ...out, zoom: own || '1', tooFull: frame.dataset.cardTooFull === 'true' };
  } finally {
    zoomed.style.zoom = own;
  }`;
