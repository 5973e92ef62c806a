// Wrappers of the host's two picture commands; a rejection reaches the caller unchanged.
import { invoke } from '../../bridge';

export interface ImageEndpointArgs {
  baseUrl: string;
  apiKey: string;
  model: string;
}

/** One generated picture as a data URL. */
export const imageGenerate = (args: ImageEndpointArgs & { prompt: string }): Promise<string> =>
  invoke<string>('image_generate', { ...args });

/** The picture restyled by the prompt, as a data URL. */
export const imageStyleTransfer = (args: ImageEndpointArgs & { imageDataUrl: string; prompt: string }): Promise<string> =>
  invoke<string>('image_style_transfer', { ...args });
