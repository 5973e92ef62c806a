// A picture in a chat message. One at an address on the network is loaded only when the user
// asks: a message can come from a model steered by a page or a server, and loading its picture
// would tell that address the message was read, and whatever the address itself carries.
import { useState, type ComponentProps } from 'react';
import type { ExtraProps } from 'react-markdown';
import { useI18n } from '../../services/stores/languageStore';

/** The host (with its port) of `src` when it is an address on the network, else null. */
export function networkHost(src: string | undefined): string | null {
  if (!src) return null;
  try {
    const url = new URL(src, document.baseURI);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.host : null;
  } catch {
    return null;
  }
}

export function ChatPicture({ node: _node, ...props }: ComponentProps<'img'> & ExtraProps) {
  const t = useI18n();
  const [asked, setAsked] = useState(false);
  const host = networkHost(props.src);
  if (host === null || asked) return <img {...props} />;
  const label = t.copilot.remotePicture(host);
  return (
    <button type="button" className="chat-remote-picture" title={label} onClick={() => setAsked(true)}>
      {label}
    </button>
  );
}
