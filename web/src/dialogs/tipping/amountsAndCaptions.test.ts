import { describe, expect, it } from 'vitest';
import { energyPercent, isValidAmount, orderAmountText, parseAmount, rollLuckyAmounts } from './amounts';
import { amountBracketCaption, captionRequest, cleanCaptionReply, specialAmountCaption, waitingCaption } from './captions';
import { offeredProviders, parseProviderIds } from './providers';

/** A random source that gives the values in turn. */
const sequence = (...values: number[]) => {
  let i = 0;
  return () => values[i++ % values.length];
};
/** The random value that draws tenth-of-a-yuan number n (5 to 1990). */
const drawing = (n: number) => (n - 5 + 0.5) / 1986;

describe('rollLuckyAmounts', () => {
  it('turns the drawn tenths into texts with one decimal at most', () => {
    const rolled = rollLuckyAmounts(sequence(drawing(5), drawing(1990), drawing(50), drawing(199), drawing(118), drawing(10)));
    expect(rolled).toEqual(['0.5', '199', '5', '19.9', '11.8', '1']);
  });

  it('draws again on a repeat and keeps the order of drawing', () => {
    const rolled = rollLuckyAmounts(sequence(drawing(100), drawing(100), drawing(35), drawing(100), drawing(36), drawing(37), drawing(38), drawing(39)));
    expect(rolled).toEqual(['10', '3.5', '3.6', '3.7', '3.8', '3.9']);
  });

  it('reaches both ends of the range', () => {
    expect(rollLuckyAmounts(sequence(0, 0.9999999, 0.5, 0.25, 0.75, 0.1))).toContain('0.5');
    expect(rollLuckyAmounts(sequence(0.9999999, 0, 0.5, 0.25, 0.75, 0.1))[0]).toBe('199');
  });

  it('always gives six different amounts from 0.5 to 199', () => {
    for (let run = 0; run < 300; run++) {
      const rolled = rollLuckyAmounts();
      expect(new Set(rolled).size).toBe(6);
      for (const text of rolled) {
        expect(text).toMatch(/^\d+(\.\d)?$/);
        expect(text).not.toMatch(/\.0$/);
        expect(Number(text)).toBeGreaterThanOrEqual(0.5);
        expect(Number(text)).toBeLessThanOrEqual(199);
      }
    }
  });
});

describe('amount validity and energy', () => {
  it.each([
    ['10', true, 5],
    ['35', true, 17.5],
    ['11.80', true, 5.9],
    ['200', true, 100],
    ['200.01', false, 0],
    ['0.01', true, 3],
    ['0.009', false, 0],
    ['5', true, 3],
    ['', false, 0],
    ['abc', false, 0],
    ['-1', false, 0],
    ['Infinity', false, 0],
  ])('%j: valid %s, energy %s %%', (text, valid, energy) => {
    expect(isValidAmount(parseAmount(text))).toBe(valid);
    expect(energyPercent(parseAmount(text))).toBeCloseTo(energy, 10);
  });

  it('an empty text reads as 0', () => {
    expect(parseAmount('')).toBe(0);
  });

  it.each([
    [10, '10.00'],
    [0.5, '0.50'],
    [11.8, '11.80'],
    [200, '200.00'],
    [0.01, '0.01'],
  ])('the order carries %s as %s', (amount, text) => {
    expect(orderAmountText(amount)).toBe(text);
  });
});

describe('captions', () => {
  it.each([
    [11.8, '要要发', 'Lucky 118'],
    [9.9, '一杯瑞幸', 'A Luckin coffee'],
    [35, '一杯星巴克大杯星冰乐', 'A grande Starbucks Frappuccino'],
    [10, '', ''],
    [35.01, '', ''],
  ])('fixed caption of %s', (amount, zh, en) => {
    expect(specialAmountCaption(amount, 'zh')).toBe(zh);
    expect(specialAmountCaption(amount, 'en')).toBe(en);
  });

  it.each([
    [0.01, '一根加料烤肠', 'An extra topping'],
    [4.99, '一根加料烤肠', 'An extra topping'],
    [5, '一杯快乐水', 'A cold drink'],
    [14.99, '一杯快乐水', 'A cold drink'],
    [15, '一顿豪华早餐', 'A hearty breakfast'],
    [30, '一张周末电影票', 'A movie ticket'],
    [59.99, '一张周末电影票', 'A movie ticket'],
    [60, '一本睡前读物', 'A paperback for the weekend'],
    [119.99, '一本睡前读物', 'A paperback for the weekend'],
    [120, '一顿双人小火锅', 'A small feast for two'],
    [200, '一顿双人小火锅', 'A small feast for two'],
  ])('bracket caption of %s', (amount, zh, en) => {
    expect(amountBracketCaption(amount, 'zh')).toBe(zh);
    expect(amountBracketCaption(amount, 'en')).toBe(en);
  });

  it('another language reads English fixed captions and Chinese bracket captions', () => {
    expect(specialAmountCaption(35, 'fr')).toBe('A grande Starbucks Frappuccino');
    expect(amountBracketCaption(4, 'fr')).toBe('一根加料烤肠');
  });

  it('waits for a magic number in either language', () => {
    expect(waitingCaption('zh')).toBe('等待一个神奇数字');
    expect(waitingCaption('en')).toBe('Waiting for a magic number');
  });

  it.each([
    [10, 'zh', '金额：10 元'],
    [9.9, 'zh', '金额：9.9 元'],
    [0.5, 'en', 'Amount: CNY 0.5'],
    [parseAmount('11.80'), 'en', 'Amount: CNY 11.8'],
  ])('asks the model about %s (%s)', (amount, lang, content) => {
    const request = captionRequest(amount, lang);
    expect(request.messages).toEqual([{ role: 'user', content }]);
    expect(request.systemPrompt).toContain(lang === 'zh' ? '不超过18个汉字' : 'under 8 words');
  });

  it('the English prompt keeps the straight quotes around can buy', () => {
    expect(captionRequest(1, 'en').systemPrompt).toContain('or "can buy".');
  });
});

describe('cleanCaptionReply', () => {
  it.each([
    ['<think>算一下\n价格</think>\n“一碗牛肉面。”', '一碗牛肉面'],
    ['<THINK>x</Think>“一碗牛肉面”。', '一碗牛肉面”'],
    ['  **一份双拼饭**  ', '一份双拼饭'],
    ['# > `一串糖葫芦`', '一串糖葫芦'],
    ["'A ticket to the zoo!!'", 'A ticket to the zoo'],
    ['一杯奶茶！！。.', '一杯奶茶'],
    ['第一行\n第二行\n第三行', '第一行'],
    ['第一行\r\n第二行', '第一行'],
    ['‘两块鸡排’', '两块鸡排'],
    ['<think>没有结束', '<think>没有结束'],
    ['<think>只有思考</think>', ''],
    ['   ', ''],
  ])('%j gives %j', (reply, caption) => {
    expect(cleanCaptionReply(reply)).toBe(caption);
  });

  it('keeps at most 36 UTF-16 code units of the first line', () => {
    const long = '一'.repeat(50);
    expect(cleanCaptionReply(long)).toBe('一'.repeat(36));
    expect(cleanCaptionReply('a'.repeat(36))).toHaveLength(36);
  });

  it('never ends on half of a surrogate pair', () => {
    const caption = cleanCaptionReply('a'.repeat(35) + '😀😀');
    expect(caption).toBe('a'.repeat(35));
  });
});

describe('payment providers', () => {
  it('reads comma-separated ids, each trimmed', () => {
    expect(parseProviderIds(' alipay , wechat ')).toEqual(['alipay', 'wechat']);
    expect(parseProviderIds('alipay')).toEqual(['alipay']);
    expect(parseProviderIds('')).toEqual([]);
  });

  it.each([
    [['alipay'], ['alipay']],
    [['wechat'], ['wechat']],
    [['wechat', 'alipay'], ['alipay', 'wechat']],
    [[], ['alipay']],
    [['paypal'], ['alipay']],
  ])('enabled %j offers %j', (enabled, offered) => {
    expect(offeredProviders(enabled).map((p) => p.provider)).toEqual(offered);
  });

  it('alipay has its badge, label and colour', () => {
    expect(offeredProviders(['alipay'])).toEqual([{ provider: 'alipay', badge: '支', label: '支付宝', color: '#1677ff' }]);
  });
});
