import { describe, expect, it } from 'vitest';
import { cleanModelReply, stripCodeFences, stripThinkBlocks } from './replyCleaners';

describe('reply cleaners', () => {
  it('removes think blocks in any case and across lines, to the nearest close', () => {
    expect(stripThinkBlocks('<THINK>a\nb</Think>x<think>c</think>y')).toBe('xy');
  });

  it('keeps an opening think tag without a close', () => {
    expect(stripThinkBlocks('<think>unfinished')).toBe('<think>unfinished');
  });

  it('removes fence markers with info word and following white space, keeps the code', () => {
    expect(stripCodeFences('```json\n["a"]\n```\n')).toBe('["a"]\n');
  });

  it('cleanModelReply strips, then trims', () => {
    expect(cleanModelReply('<think>hmm</think>\n```json\n["甲乙","丙丁"]\n```  ')).toBe('["甲乙","丙丁"]');
  });
});
