// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { articlePlainText } from './plainText';

// Shapes as the engine writes them: paragraphs of leaf spans, a flex heading row, table rows of
// inline-block cells, a code block with a dotted title bar and one paragraph per code line.
const ARTICLE =
  '<section style="padding:0;">' +
  '<section><p style="font-size:22px;"><span leaf="">标题一</span></p></section>' +
  '<section style="margin:34px 0 16px;display:flex;align-items:baseline;"><span>01</span><span>SECTION</span><span><span leaf="">小节</span></span></section>' +
  '<p><span leaf="">第一段</span><span leaf="" style="font-weight:700;">加粗</span><span leaf="">文字。</span></p>' +
  '<section><p><span>• </span><span leaf="">列表甲</span></p><p><span>• </span><span leaf="">列表乙</span></p></section>' +
  '<section><p><span leaf="">引用段落。</span></p></section>' +
  '<section><p><span style="display:inline-block;min-width:90px;"><span leaf="">列一</span></span><span style="display:inline-block;min-width:90px;"><span leaf="">列二</span></span></p>' +
  '<p><span style="display:inline-block;"><span leaf="">甲</span></span><span style="display:inline-block;"><span leaf="">乙</span></span></p></section>' +
  '<section><section style="display:flex;"><span style="display:inline-block;font-size:0;">.</span><span style="display:inline-block;font-size:0;">.</span><span><span leaf="">text</span></span></section>' +
  '<section><p><span leaf="">line one</span></p><p><span leaf="">&nbsp;&nbsp;&nbsp;&nbsp;line two</span></p></section></section>' +
  '</section>';

describe('articlePlainText', () => {
  it('ends every block with a line break and keeps the text of each line whole', () => {
    expect(articlePlainText(ARTICLE)).toBe(
      ['标题一', '01 SECTION 小节', '第一段加粗文字。', '• 列表甲', '• 列表乙', '引用段落。', '列一\t列二', '甲\t乙', 'text', 'line one', '    line two', ''].join('\n'),
    );
  });

  it.each([
    ['a line break element', '<p><span leaf="">上</span><br><span leaf="">下</span></p>', '上\n下\n'],
    ['table cells', '<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>', 'a\tb\nc\td\n'],
    ['inline text only', '<span leaf="">只有一句</span>', '只有一句\n'],
    ['nothing', '', ''],
    ['whitespace between blocks', '<section>\n  <p>一</p>\n  <p>二</p>\n</section>', '一\n二\n'],
    ['script and style text', '<p>可见<script>hidden()</script><style>p{}</style></p>', '可见\n'],
  ])('%s', (_name, html, text) => {
    expect(articlePlainText(html)).toBe(text);
  });
});
