// Reads a QR code back from the SVG that the page draws (one dark path of unit-high runs) and
// decodes it: format bits, unmasking, block de-interleaving and the data segments. No error
// correction is attempted: the SVG is exact, so any wrong module is a failure.

// Level M blocks per version: [error-correction codewords per block, number of blocks].
const LEVEL_M = [null, [10, 1], [16, 1], [26, 1], [18, 2], [24, 2], [16, 4], [18, 4], [22, 4], [22, 5], [26, 5]];
const LEVELS = ['M', 'L', 'H', 'Q']; // by the two format bits

/** The module grid of the SVG: size and dark cells, row by row. */
export function modulesFromSvg(svg) {
  const box = /viewBox="0 0 (\d+) (\d+)"/.exec(svg);
  if (!box || box[1] !== box[2]) throw new Error('no square view box');
  const size = Number(box[1]);
  const paths = [...svg.matchAll(/<path[^>]*\bfill="([^"]+)"[^>]*\bd="([^"]+)"/g)].map((m) => ({ fill: m[1], d: m[2] }));
  const dark = paths.find((p) => !/^#fff(fff)?$/i.test(p.fill));
  if (!dark) throw new Error('no dark path');
  const grid = Array.from({ length: size }, () => new Array(size).fill(false));
  for (const run of dark.d.matchAll(/M(\d+)[ ,](\d+)\s?h(\d+)v1H\d+z/g)) {
    const [x, y, w] = run.slice(1).map(Number);
    for (let i = 0; i < w; i++) grid[y][x + i] = true;
  }
  return { size, grid, fills: paths.map((p) => p.fill) };
}

function alignmentPositions(version, size) {
  if (version === 1) return [];
  const count = Math.floor(version / 7) + 2;
  const step = Math.floor((version * 8 + count * 3 + 5) / (count * 4 - 4)) * 2;
  const out = [6];
  for (let pos = size - 7; out.length < count; pos -= step) out.splice(1, 0, pos);
  return out;
}

function functionModules(version, size) {
  const fn = Array.from({ length: size }, () => new Array(size).fill(false));
  const mark = (x0, y0, w, h) => {
    for (let y = y0; y < y0 + h; y++) for (let x = x0; x < x0 + w; x++) if (x >= 0 && y >= 0 && x < size && y < size) fn[y][x] = true;
  };
  // Finders with separators and the format areas beside them (the dark module included).
  mark(0, 0, 9, 9);
  mark(size - 8, 0, 8, 9);
  mark(0, size - 8, 9, 8);
  mark(6, 0, 1, size);
  mark(0, 6, size, 1);
  const align = alignmentPositions(version, size);
  for (const cy of align) {
    for (const cx of align) {
      const corner = (cx === 6 && cy === 6) || (cx === 6 && cy === size - 7) || (cx === size - 7 && cy === 6);
      if (!corner) mark(cx - 2, cy - 2, 5, 5);
    }
  }
  if (version >= 7) {
    mark(0, size - 11, 6, 3);
    mark(size - 11, 0, 3, 6);
  }
  return fn;
}

const MASKS = [
  (x, y) => (x + y) % 2 === 0,
  (x, y) => y % 2 === 0,
  (x) => x % 3 === 0,
  (x, y) => (x + y) % 3 === 0,
  (x, y) => (Math.floor(x / 3) + Math.floor(y / 2)) % 2 === 0,
  (x, y) => ((x * y) % 2) + ((x * y) % 3) === 0,
  (x, y) => (((x * y) % 2) + ((x * y) % 3)) % 2 === 0,
  (x, y) => (((x + y) % 2) + ((x * y) % 3)) % 2 === 0,
];

function formatBch(data) {
  let rem = data;
  for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
  return ((data << 10) | rem) ^ 0x5412;
}

function readFormat(grid) {
  const bit = (x, y) => (grid[y][x] ? 1 : 0);
  let bits = 0;
  const put = (i, v) => (bits |= v << i);
  for (let i = 0; i <= 5; i++) put(i, bit(8, i));
  put(6, bit(8, 7));
  put(7, bit(8, 8));
  put(8, bit(7, 8));
  for (let i = 9; i < 15; i++) put(i, bit(14 - i, 8));
  const data = (bits ^ 0x5412) >>> 10;
  if (formatBch(data) !== bits) throw new Error('format bits do not check');
  return { level: LEVELS[data >>> 3], mask: data & 7 };
}

const ALPHANUMERIC = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:';

/** The decoded text, version, level and mask of the QR code drawn in `svg`. */
export function decodeQrSvg(svg) {
  const { size, grid, fills } = modulesFromSvg(svg);
  const version = (size - 17) / 4;
  if (!Number.isInteger(version) || version < 1 || version >= LEVEL_M.length) throw new Error(`unexpected size ${size}`);
  const { level, mask } = readFormat(grid);
  if (level !== 'M') return { version, level, mask, fills, text: null };

  const fn = functionModules(version, size);
  const bits = [];
  for (let right = size - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    for (let vert = 0; vert < size; vert++) {
      for (let j = 0; j < 2; j++) {
        const x = right - j;
        const upward = ((right + 1) & 2) === 0;
        const y = upward ? size - 1 - vert : vert;
        if (!fn[y][x]) bits.push(grid[y][x] !== MASKS[mask](x, y) ? 1 : 0);
      }
    }
  }
  const total = Math.floor(bits.length / 8);
  const codewords = [];
  for (let i = 0; i < total; i++) codewords.push(bits.slice(i * 8, i * 8 + 8).reduce((a, b) => (a << 1) | b, 0));

  const [eccLen, blocks] = LEVEL_M[version];
  const shortLen = Math.floor(total / blocks);
  const shortBlocks = blocks - (total % blocks);
  const dataLens = Array.from({ length: blocks }, (_, b) => shortLen - eccLen + (b < shortBlocks ? 0 : 1));
  const data = dataLens.map(() => []);
  let k = 0;
  for (let i = 0; i < Math.max(...dataLens); i++) for (let b = 0; b < blocks; b++) if (i < dataLens[b]) data[b].push(codewords[k++]);
  const stream = data.flat().flatMap((byte) => [7, 6, 5, 4, 3, 2, 1, 0].map((s) => (byte >>> s) & 1));

  let pos = 0;
  const read = (n) => {
    let v = 0;
    for (let i = 0; i < n; i++) v = (v << 1) | (stream[pos++] ?? 0);
    return v;
  };
  const bytes = [];
  let text = '';
  const flushBytes = () => {
    text += Buffer.from(bytes.splice(0)).toString('utf8');
  };
  while (pos + 4 <= stream.length) {
    const mode = read(4);
    if (mode === 0) break;
    if (mode === 4) {
      const count = read(version < 10 ? 8 : 16);
      for (let i = 0; i < count; i++) bytes.push(read(8));
    } else if (mode === 2) {
      flushBytes();
      let count = read(version < 10 ? 9 : 11);
      for (; count >= 2; count -= 2) {
        const v = read(11);
        text += ALPHANUMERIC[Math.floor(v / 45)] + ALPHANUMERIC[v % 45];
      }
      if (count === 1) text += ALPHANUMERIC[read(6)];
    } else if (mode === 1) {
      flushBytes();
      let count = read(version < 10 ? 10 : 12);
      for (; count >= 3; count -= 3) text += String(read(10)).padStart(3, '0');
      if (count === 2) text += String(read(7)).padStart(2, '0');
      if (count === 1) text += String(read(4));
    } else {
      throw new Error(`unexpected segment mode ${mode}`);
    }
  }
  flushBytes();
  return { version, level, mask, fills, text };
}
