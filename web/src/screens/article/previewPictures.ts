// The preview frame shows pictures from object URLs: a page that names a picture by a short URL
// is parsed in a moment, and a picture already shown under its URL is not decoded again; with
// the data URLs themselves every preview would carry (and parse) megabytes. Each picture gets
// its URL once and keeps it while it stays in the article. Copy and export never see these URLs:
// they take the report's html, which holds the data URLs.

/** A data URL header the frame can show from an object URL of the same media type. */
const IMAGE_HEADER = /^data:(image\/[a-z0-9.+-]+);base64,$/;

export interface PreviewPictures {
  /** The object URL of a picture, made on first use; null where the data URL must stay. */
  urlFor(header: string, payload: string): string | null;
  /** Revokes the URLs of every picture not named since the last call. */
  sweep(): void;
  /** Revokes every URL. */
  dispose(): void;
}

export interface ObjectUrls {
  create(blob: Blob): string;
  revoke(url: string): void;
}

const browserUrls: ObjectUrls = {
  create: (blob) => URL.createObjectURL(blob),
  revoke: (url) => URL.revokeObjectURL(url),
};

function decodeBase64(payload: string): Uint8Array<ArrayBuffer> | null {
  let binary: string;
  try {
    binary = atob(payload);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

interface Entry {
  header: string;
  url: string;
}

export function createPreviewPictures(urls: ObjectUrls = browserUrls): PreviewPictures {
  // By payload: a picture's payload is its identity (the header is checked as well).
  let live = new Map<string, Entry[]>();
  let named = new Map<string, Entry[]>();

  const find = (map: Map<string, Entry[]>, header: string, payload: string) => map.get(payload)?.find((e) => e.header === header);
  const add = (map: Map<string, Entry[]>, payload: string, entry: Entry) => {
    const list = map.get(payload);
    if (list === undefined) map.set(payload, [entry]);
    else if (!list.includes(entry)) list.push(entry);
  };

  return {
    urlFor(header, payload) {
      const type = IMAGE_HEADER.exec(header)?.[1];
      if (type === undefined) return null;
      let entry = find(live, header, payload);
      if (entry === undefined) {
        const bytes = decodeBase64(payload);
        if (bytes === null) return null;
        entry = { header, url: urls.create(new Blob([bytes], { type })) };
        add(live, payload, entry);
      }
      add(named, payload, entry);
      return entry.url;
    },
    sweep() {
      for (const [payload, list] of live) {
        const kept = named.get(payload) ?? [];
        for (const e of list) if (!kept.includes(e)) urls.revoke(e.url);
      }
      live = named;
      named = new Map();
    },
    dispose() {
      for (const list of live.values()) for (const e of list) urls.revoke(e.url);
      live = new Map();
      named = new Map();
    },
  };
}
