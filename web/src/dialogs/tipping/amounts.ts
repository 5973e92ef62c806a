// Amounts of the tipping dialog: the lucky reels, validity, the energy bar and the wire form.

export const MIN_TIP = 0.01;
export const MAX_TIP = 200;
export const LUCKY_COUNT = 6;
/** Lucky amounts are tenths of a yuan from 0.5 to 199, both included. */
const LUCKY_LOW = 5;
const LUCKY_HIGH = 1990;

/** Six different lucky amounts, in the order drawn: "5", "19.9", "0.5", "199"... */
export function rollLuckyAmounts(random: () => number = Math.random): string[] {
  const drawn: number[] = [];
  while (drawn.length < LUCKY_COUNT) {
    const n = LUCKY_LOW + Math.floor(random() * (LUCKY_HIGH - LUCKY_LOW + 1));
    if (!drawn.includes(n)) drawn.push(n);
  }
  return drawn.map((n) => (n % 10 === 0 ? String(n / 10) : (n / 10).toFixed(1)));
}

/** The amount text read as a number; an empty text reads as 0. */
export function parseAmount(text: string): number {
  return Number(text);
}

export function isValidAmount(amount: number): boolean {
  return Number.isFinite(amount) && amount >= MIN_TIP && amount <= MAX_TIP;
}

/** How full the energy bar is, in percent. */
export function energyPercent(amount: number): number {
  return isValidAmount(amount) ? Math.max(3, amount / 2) : 0;
}

/** The amount as the order request carries it: exactly two decimals ("10.00", "0.50"). */
export function orderAmountText(amount: number): string {
  return amount.toFixed(2);
}
