// How often the sky draws and how far it moves between two drawings, and how the renderer is
// judged: plain functions, apart from WebGL, so that the motion can be checked without a GPU.

/** The longest clock step one display frame may add to the motion. */
export const MAX_FRAME_STEP = 0.04;

/**
 * What one drawing moves: `dt`, the clock's steps of the display frames since the previous
 * drawing, each cut to MAX_FRAME_STEP; `frames`, how many display frames those were.
 */
export interface FrameStep {
  dt: number;
  frames: number;
}

/**
 * Paces drawing to at most one per `minInterval` seconds while the motion stays that of one
 * drawing per display frame: the steps of the frames left out add up, each cut on its own.
 */
export function framePacer(minInterval: number) {
  let previous: number | null = null;
  let lastDraw = -Infinity;
  let dt = 0;
  let frames = 0;
  return {
    /** At a display frame at `now` (seconds): the step to draw, or null to leave this frame out. */
    tick(now: number): FrameStep | null {
      if (previous !== null) {
        dt += Math.min(Math.max(now - previous, 0), MAX_FRAME_STEP);
        frames++;
      }
      previous = now;
      // A tenth of slack: display frames never arrive exactly on time. A clock that went back
      // draws at once rather than waiting for it to come back to the last drawing.
      if (now >= lastDraw && now - lastDraw < minInterval * 0.9) return null;
      lastDraw = now;
      const step = { dt, frames: Math.max(frames, 1) };
      dt = 0;
      frames = 0;
      return step;
    },
    /** After a pause (a hidden page): the next display frame moves nothing and draws. */
    restart() {
      previous = null;
      lastDraw = -Infinity;
      dt = 0;
      frames = 0;
    },
  };
}

/**
 * The sky's own time in seconds since `start`: it stands still while the sky rests, so that on
 * waking the slow motions (the nebula's drift) go on from where they stopped.
 */
export function restingClock(start: number) {
  let origin = start;
  let restedAt: number | null = null;
  return {
    elapsed(now: number): number {
      return (restedAt ?? now) - origin;
    },
    rest(now: number) {
      restedAt ??= now;
    },
    wake(now: number) {
      if (restedAt === null) return;
      origin += Math.max(now - restedAt, 0);
      restedAt = null;
    },
    resting(): boolean {
      return restedAt !== null;
    },
  };
}

/** The share of the way `rate` per display frame makes over `frames` display frames. */
export function easeOver(rate: number, frames: number): number {
  return 1 - Math.pow(1 - rate, frames);
}

// Renderers that draw on the processor.
const SOFTWARE_RENDERER = /llvmpipe|softpipe|lavapipe|swiftshader|swrast|software|basic render/i;

/** Whether a renderer string names a renderer that draws on the processor. */
export function namesSoftwareRenderer(renderer: string | null | undefined): boolean {
  return typeof renderer === 'string' && SOFTWARE_RENDERER.test(renderer);
}

/**
 * Milliseconds per million pixels of the nebula's noise above which drawing is counted as
 * slow. A graphics card takes a few at most; a processor drawing it takes tens to hundreds.
 */
export const SLOW_MS_PER_MEGAPIXEL = 20;

/** Whether drawing is slow here: the renderer's name says so, or the timed work took long. */
export function drawsSlowly(renderer: string | null | undefined, ms: number, pixels: number): boolean {
  if (namesSoftwareRenderer(renderer)) return true;
  return pixels > 0 && ms / (pixels / 1e6) > SLOW_MS_PER_MEGAPIXEL;
}

/** The renderer's own name where the browser tells it, else its public one. */
export function rendererName(gl: WebGL2RenderingContext): string | null {
  try {
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
  } catch {
    return null;
  }
}

/** A colour written as rgb(), rgba() or #rrggbb: its channels (0 to 1, not premultiplied), or null. */
export function parseColour(text: string): [number, number, number, number] | null {
  const value = text.trim();
  const hex = /^#([0-9a-f]{6})$/i.exec(value);
  if (hex) {
    const n = parseInt(hex[1], 16);
    return [(n >> 16) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255, 1];
  }
  const fn = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/i.exec(value);
  if (!fn) return null;
  const [r, g, b] = [fn[1], fn[2], fn[3]].map((c) => Number(c) / 255);
  const a = fn[4] === undefined ? 1 : Number(fn[4]);
  if (![r, g, b, a].every((c) => Number.isFinite(c) && c >= 0 && c <= 1)) return null;
  return [r, g, b, a];
}
