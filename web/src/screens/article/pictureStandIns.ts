// Pictures stay on the page side of a render. A photo's data URL is megabytes, and every render
// would carry it to the host and back several times, while the engine reads of it only the part
// before the comma (the media type makes a GIF caption) and copies the rest into the picture's
// src attribute untouched. So each picture that stands on a picture line is sent with its
// header and a short stand-in for its payload, and the payloads go back into the html the
// engine returns. Pictures anywhere else are read as text by the engine, and go as they are.
/**
 * A picture as the editor text holds it: a stored reference, or an inline data URL whose
 * header holds only what a media type and its parameters can (so it can never hide the start
 * of another picture) and whose payload is Base64 text.
 */
const PICTURE_PATTERN =
  /!\[([^\]]*)\]\((?:qv-image:\/\/([A-Za-z0-9-]+)|(data:[A-Za-z0-9/+.;=-]*,)([A-Za-z0-9+/=]+))\)/g;

/** Base64 text: escaping leaves it alone and no check of the engine finds anything in it. */
const PAYLOAD_PATTERN = /^[A-Za-z0-9+/=]+$/;

// The lines the engine's block reader takes as something other than blocks of their own.
const FENCE = '```';
const FRONT_MATTER = '---';
const TAGS_START = '<!-- quorvel-tags:start -->';
const TAGS_END = '<!-- quorvel-tags:end -->';

const STAND_IN_HEAD = 'qvpic';
const STAND_IN_END = 'z';
const SOURCE_OPEN = 'src="';

/** The white space the engine trims from a line (not quite JavaScript's: U+0085 is in, U+FEFF is out). */
function isEngineSpace(code: number): boolean {
  return (
    (code >= 0x09 && code <= 0x0d) ||
    code === 0x20 ||
    code === 0x85 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000
  );
}

function engineTrim(line: string): string {
  let start = 0;
  let end = line.length;
  while (start < end && isEngineSpace(line.charCodeAt(start))) start++;
  while (end > start && isEngineSpace(line.charCodeAt(end - 1))) end--;
  return line.slice(start, end);
}

/**
 * For each line of the text, whether the engine renders it as a picture: it starts with "!["
 * and lies outside front matter, a fenced code block and a tags block.
 */
export function pictureLines(text: string): boolean[] {
  const lines = (text.startsWith('\uFEFF') ? text.slice(1) : text).split('\n');
  const trimmed = lines.map(engineTrim);
  const result = new Array<boolean>(lines.length).fill(false);
  let i = 0;
  if (trimmed[0] === FRONT_MATTER) {
    const close = trimmed.indexOf(FRONT_MATTER, 1);
    if (close > 0) i = close + 1;
  }
  while (i < trimmed.length) {
    const t = trimmed[i];
    if (t === TAGS_START || t.startsWith(FENCE)) {
      const end = t === TAGS_START ? TAGS_END : FENCE;
      i++;
      while (i < trimmed.length && trimmed[i] !== end) i++;
      i++;
    } else {
      result[i] = t.startsWith('![');
      i++;
    }
  }
  return result;
}

export interface PreparedText {
  /** The text to render: every picture line's pictures with stand-ins, other pictures resolved. */
  markdown: string;
  /** How many stand-ins the text holds. */
  standIns: number;
  /**
   * The engine's html (or a page around it) with the real payloads in place of the stand-ins;
   * null when the stand-ins are not found there exactly once each.
   */
  restore(html: string): string | null;
  /**
   * As `restore`, but where a whole src attribute holds a picture's data URL and `urlFor` gives
   * another URL for it, that URL takes the data URL's place; elsewhere the payload comes back.
   */
  restoreWith(html: string, urlFor: PictureUrl): string | null;
  /** The text with every picture resolved, as it would be rendered without stand-ins. */
  direct(): string;
}

export type LoadPicture = (id: string) => Promise<string | null>;

/** Another URL for a picture given by its data URL's header and payload, or null for none. */
export type PictureUrl = (header: string, payload: string) => string | null;

/** Sixteen random hex digits, for markers that no text can foresee. */
export function randomNonce(): string {
  const words = crypto.getRandomValues(new Uint32Array(2));
  return Array.from(words, (w) => w.toString(16).padStart(8, '0')).join('');
}

interface Piece {
  /** The text before the picture's URL and the URL's end, from the editor text. */
  before: string;
  header: string;
  payload: string;
  /** Index of the stand-in, or -1 when the picture goes as it is. */
  standIn: number;
}

/**
 * Resolves the text's stored pictures (failing whole on a missing one) and puts stand-ins for
 * the payloads of the pictures on picture lines. `nonce` gives the random part of the stand-ins;
 * one that occurs in the text is never used.
 */
/** A stored picture's data URL in its parts; `plain` when the payload is Base64 text. */
export interface StoredPicture {
  url: string;
  header: string;
  payload: string;
  plain: boolean;
}

function splitStored(url: string): StoredPicture {
  const comma = url.indexOf(',');
  const header = comma < 0 ? url : url.slice(0, comma + 1);
  const payload = comma < 0 ? '' : url.slice(comma + 1);
  return { url, header, payload, plain: PAYLOAD_PATTERN.test(payload) };
}

export async function preparePictures(
  text: string,
  load: LoadPicture,
  nonce: () => string = randomNonce,
  stored: Map<string, StoredPicture> = new Map(),
): Promise<PreparedText> {
  const matches = Array.from(text.matchAll(PICTURE_PATTERN));
  if (matches.length === 0) return { markdown: text, standIns: 0, restore: (html) => html, restoreWith: (html) => html, direct: () => text };

  const ids = [...new Set(matches.flatMap((m) => (m[2] === undefined ? [] : [m[2]])))];
  const urls = await Promise.all(ids.map((id) => load(id)));
  const byId = new Map<string, StoredPicture>();
  ids.forEach((id, i) => {
    const url = urls[i];
    if (url === null) throw new Error('找不到本地图片：' + id);
    // The parts of a picture split before are used again: the payload check reads megabytes.
    let parts = stored.get(id);
    if (parts?.url !== url) {
      parts = splitStored(url);
      stored.set(id, parts);
    }
    byId.set(id, parts);
  });

  let prefix = '';
  do prefix = STAND_IN_HEAD + nonce() + 'n';
  while (text.includes(prefix));

  const onPictureLine = pictureLines(text);
  const pieces: Piece[] = [];
  const payloads: string[] = [];
  const headers: string[] = [];
  let line = 0;
  let lineScanned = 0;
  let last = 0;
  for (const m of matches) {
    const at = m.index;
    const urlAt = at + '!['.length + m[1].length + ']('.length;
    // Matches come in text order, so the line count only moves forward.
    for (let k = text.indexOf('\n', lineScanned); k !== -1 && k < urlAt; k = text.indexOf('\n', k + 1)) {
      line++;
      lineScanned = k + 1;
    }
    let header: string;
    let payload: string;
    let plain: boolean;
    if (m[2] !== undefined) {
      const parts = byId.get(m[2]) as StoredPicture;
      ({ header, payload, plain } = parts);
    } else {
      // The pattern took only Base64 text for an inline payload.
      header = m[3];
      payload = m[4];
      plain = true;
    }
    let standIn = -1;
    if (onPictureLine[line] && plain) {
      standIn = payloads.length;
      payloads.push(payload);
      headers.push(header);
    }
    pieces.push({ before: text.slice(last, at) + '![' + m[1] + '](', header, payload, standIn });
    last = at + m[0].length;
  }
  const tail = text.slice(last);

  const join = (withStandIns: boolean): string => {
    const out: string[] = [];
    for (const p of pieces) {
      const body = withStandIns && p.standIn >= 0 ? prefix + p.standIn + STAND_IN_END : p.payload;
      out.push(p.before, p.header, body, ')');
    }
    out.push(tail);
    return out.join('');
  };

  return {
    markdown: join(true),
    standIns: payloads.length,
    restore: (html) => (payloads.length === 0 ? html : restorePayloads(html, prefix, payloads, headers, null)),
    restoreWith: (html, urlFor) => (payloads.length === 0 ? html : restorePayloads(html, prefix, payloads, headers, urlFor)),
    direct: () => join(false),
  };
}

function restorePayloads(html: string, prefix: string, payloads: string[], headers: string[], urlFor: PictureUrl | null): string | null {
  const parts = html.split(prefix);
  if (parts.length - 1 !== payloads.length) return null;
  const seen = new Uint8Array(payloads.length);
  const out: string[] = [parts[0]];
  for (let k = 1; k < parts.length; k++) {
    const part = parts[k];
    let digits = 0;
    while (digits < part.length && part.charCodeAt(digits) >= 0x30 && part.charCodeAt(digits) <= 0x39) digits++;
    if (digits === 0 || part[digits] !== STAND_IN_END) return null;
    const index = Number(part.slice(0, digits));
    if (index >= payloads.length || seen[index]) return null;
    seen[index] = 1;
    const header = headers[index];
    const before = out[out.length - 1];
    // Only a picture's whole src attribute takes the other URL; a data URL the engine wrote
    // anywhere else (as text, say) gets its payload back.
    const inSource = before.endsWith(SOURCE_OPEN + header) && part.charCodeAt(digits + 1) === 0x22;
    const url = urlFor !== null && inSource ? urlFor(header, payloads[index]) : null;
    if (url === null) out.push(payloads[index], part.slice(digits + 1));
    else {
      out[out.length - 1] = before.slice(0, before.length - header.length);
      out.push(url, part.slice(digits + 1));
    }
  }
  return out.join('');
}

/**
 * `preparePictures` over stored pictures kept for the next render: a stored record never
 * changes, and only the pictures of the newest text are kept.
 */
export function createPicturePreparer(load: LoadPicture): (text: string) => Promise<PreparedText> {
  let kept = new Map<string, StoredPicture>();
  return async (text) => {
    const used = new Set<string>();
    const cachedLoad: LoadPicture = async (id) => {
      const url = kept.get(id)?.url ?? (await load(id));
      if (url !== null) used.add(id);
      return url;
    };
    const stored = new Map(kept);
    try {
      return await preparePictures(text, cachedLoad, randomNonce, stored);
    } finally {
      kept = new Map([...stored].filter(([id]) => used.has(id)));
    }
  };
}
