// A worker that parses reply pieces into syntax trees, away from the page's main thread.
import { answerTreeRequest, type TreeRequest, type WorkerMessage } from './markdownTree';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<TreeRequest>) => void) | null;
  postMessage(message: WorkerMessage): void;
};
scope.onmessage = (event) => scope.postMessage(answerTreeRequest(event.data));
// The page counts a parse's time from here on: loading the script is no part of it.
scope.postMessage({ ready: true });
