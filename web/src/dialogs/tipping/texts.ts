// The tipping dialog's own texts, Chinese and English.

const ZH = {
  heroLine: 'BUY ME TOKENS',
  title: '为创作加点燃料',
  subtitle: '每一份支持，都会变成下一次更新的动力。',
  amountHeading: '选择打赏金额',
  amountRange: '支持 0.01–200 元任意金额',
  slotTitle: '幸运金额机',
  reelLabel: (amount: string) => '选择金额 ' + amount + ' CNY',
  leverLabel: '拉下手柄，随机生成六个金额',
  leverTitle: '拉一下，试试手气',
  leverHint: '拉下手柄，随机生成 0.5–199 元幸运金额',
  fullPower: '满格动力',
  customHint: '没摇到心仪金额？',
  customSub: '在这里手动输入你想打赏的金额',
  customLabel: '自定义打赏金额',
  submit: '打赏',
  unavailable: '此版本暂不支持打赏',
  scanHint: '请使用所选支付应用扫码，订单 10 分钟内有效',
  closedHint: '订单已关闭，请重新生成',
  paidTitle: '支付成功',
  paidLine: (amount: string) => '感谢你的 ¥' + amount + ' 支持，这份能量已经收到！',
  done: '完成',
  footer: '谢谢你，让独立创作走得更远',
};

export type TippingTexts = typeof ZH;

const EN: TippingTexts = {
  heroLine: 'BUY ME TOKENS',
  title: 'Fuel the next idea',
  subtitle: 'Every contribution powers the next release.',
  amountHeading: 'Choose an amount',
  amountRange: 'Any amount from CNY 0.01–200',
  slotTitle: 'LUCKY AMOUNT',
  reelLabel: (amount: string) => 'Choose amount ' + amount + ' CNY',
  leverLabel: 'Pull lever for six random amounts',
  leverTitle: 'Pull for lucky amounts',
  leverHint: 'Pull for six lucky amounts from CNY 0.5–199',
  fullPower: 'Full power',
  customHint: 'Want another amount?',
  customSub: 'Enter your preferred contribution here',
  customLabel: 'Custom contribution amount',
  submit: 'Tip',
  unavailable: 'Tipping is not available in this build',
  scanHint: 'Scan with the selected payment app. Valid for 10 minutes.',
  closedHint: 'Order closed. Create a new one.',
  paidTitle: 'Payment received',
  paidLine: (amount: string) => 'Thank you for your CNY ' + amount + ' contribution!',
  done: 'Done',
  footer: 'Thank you for supporting independent creation',
};

export function tippingTexts(lang: string): TippingTexts {
  return lang === 'en' ? EN : ZH;
}
