// Cleaning a model's reply before it is parsed: think blocks and code fences go. Shared by every
// screen that parses model replies.

/** Removes each "<think>" … nearest "</think>" (any case, across lines); an unclosed tag stays. */
export function stripThinkBlocks(text: string): string {
  return text.replace(/<think>[\s\S]*?<\/think>/gi, '');
}

/** Removes every fence marker with its info word and the white space after it; the code stays. */
export function stripCodeFences(text: string): string {
  return text.replace(/```[A-Za-z]*\s*/g, '');
}

export function cleanModelReply(text: string): string {
  return stripCodeFences(stripThinkBlocks(text)).trim();
}
