// Driving React components in a jsdom document: mounting views, clicks and typed values inside
// act(), and letting queued work run. Views still mounted are taken down by unmountAll(), which
// a test file hands to afterEach.
import { act, type ReactElement } from 'react';
import { createRoot } from 'react-dom/client';

// React checks that state updates run inside act() only where this flag is set.
(globalThis as Record<string, unknown>).IS_REACT_ACT_ENVIRONMENT = true;

export interface View {
  /** The element the view is rendered into, attached to the document. */
  container: HTMLElement;
  /** Renders `element` in place of what the view shows, and lets its effects run. */
  render(element: ReactElement): Promise<void>;
  unmount(): Promise<void>;
  /** Unmounts synchronously, for a test that does not await. */
  unmountNow(): void;
}

const mounted = new Set<View>();

function createView(): { view: View; renderNow(element: ReactElement): void } {
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  const view: View = {
    container,
    render: (element) => act(async () => root.render(element)),
    async unmount() {
      if (!mounted.delete(view)) return;
      await act(async () => root.unmount());
      container.remove();
    },
    unmountNow() {
      if (!mounted.delete(view)) return;
      act(() => root.unmount());
      container.remove();
    },
  };
  mounted.add(view);
  return { view, renderNow: (element) => act(() => root.render(element)) };
}

/** A new view showing `element`, once its effects and the promises they start have settled. */
export async function mount(element: ReactElement): Promise<View> {
  const { view } = createView();
  await view.render(element);
  return view;
}

/** A new view showing `element`, rendered synchronously (effects run, promises are not awaited). */
export function mountNow(element: ReactElement): View {
  const { view, renderNow } = createView();
  renderNow(element);
  return view;
}

/** Unmounts every view still mounted. */
export async function unmountAll(): Promise<void> {
  for (const view of [...mounted]) await view.unmount();
}

export const click = (el: Element) => act(async () => (el as HTMLElement).click());

/** Lets what is queued behind one timer turn run, state updates included. */
export const flush = () => act(async () => void (await new Promise((resolve) => setTimeout(resolve, 0))));

/**
 * Gives a form control a value as the user would: through the element's own value setter, which
 * React's change tracking sees, then the event React listens for ("change" on a select, "input"
 * elsewhere).
 */
export function setValue(el: Element, value: string): void {
  const proto =
    el instanceof HTMLSelectElement ? HTMLSelectElement.prototype
    : el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
    : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(el, value);
  el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
}

/** setValue inside act(), so that the re-render is done when it resolves. */
export const type = (el: Element, value: string) => act(async () => setValue(el, value));
