// A worker that parses reply pieces into syntax trees, away from the page's main thread.
import { answerTreeRequest, type TreeAnswer, type TreeRequest } from './markdownTree';

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<TreeRequest>) => void) | null;
  postMessage(answer: TreeAnswer): void;
};
scope.onmessage = (event) => scope.postMessage(answerTreeRequest(event.data));
