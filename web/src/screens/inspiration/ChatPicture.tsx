// A picture in a chat message. One at an address on the network is loaded only when the user
// asks: a message can come from a model steered by a page or a server, and loading its picture
// would tell that address the message was read, and whatever the address itself carries.
import { useState, type ComponentProps, type MouseEvent } from 'react';
import type { ExtraProps } from 'react-markdown';
import { useI18n } from '../../services/stores/languageStore';

// Of plain-http addresses the page's content policy (the host's SECURITY_POLICY, img-src)
// loads pictures from this one alone; every other http picture would stay broken.
const POLICY_HTTP_HOST = 'asset.localhost';

/** `src` as an address on the network, else null. */
export function networkAddress(src: string | undefined): URL | null {
  if (!src) return null;
  try {
    const url = new URL(src, document.baseURI);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
  } catch {
    return null;
  }
}

const policyLoads = (url: URL): boolean => url.protocol === 'https:' || url.host === POLICY_HTTP_HOST;

export function ChatPicture({ node: _node, ...props }: ComponentProps<'img'> & ExtraProps) {
  const t = useI18n();
  const [asked, setAsked] = useState(false);
  const address = networkAddress(props.src);
  if (address === null || asked) return <img {...props} />;
  if (!policyLoads(address)) {
    const note = t.copilot.remotePictureUnloadable(address.host);
    return (
      <span className="chat-picture-unloadable" title={note}>
        {note}
      </span>
    );
  }
  const label = t.copilot.remotePicture(address.host);
  // The placeholder may stand inside a link: the click that asks for the picture (Enter and
  // Space make one too) does nothing else.
  const ask = (event: MouseEvent) => {
    event.preventDefault();
    setAsked(true);
  };
  return (
    <button type="button" className="chat-remote-picture" title={label} onClick={ask}>
      {label}
    </button>
  );
}
