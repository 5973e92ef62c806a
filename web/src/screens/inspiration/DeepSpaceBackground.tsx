// The home view's backdrop: a CSS sky at once, the WebGL star field once its code has loaded,
// and the energy star that opens the tipping dialog.
import { useEffect, useRef, useState, type AnimationEvent, type CSSProperties } from 'react';
import { hostDrawsOnProcessor } from '../../bridge';
import { afterFirstFrame, startupMark } from '../../services/lib/firstPaint';
import { useLanguageStore } from '../../services/stores/languageStore';
import { animationStepper, animationsUnder, pausedByStyle } from './heldAnimations';
import { makeStarFlight, type StarFlight } from './starFlight';
import type { SpaceScene } from './spaceScene';
import { pageAttended, watchAttention } from './windowAttention';

const TEXTS = {
  zh: {
    hint: '留意从远处飞来的能量星，点击它会有惊喜',
    closeHint: '关闭能量星提示',
    close: '关闭',
    star: '捕捉能量星',
    starLabel: '发现一颗能量星，打开随机打赏页',
  },
  en: {
    hint: 'Watch for the energy star flying in from afar: click it for a surprise',
    closeHint: 'Close the energy star hint',
    close: 'Close',
    star: 'Catch the energy star',
    starLabel: 'An energy star appeared: open a random tipping page',
  },
};

const isLight = () => document.documentElement.getAttribute('data-theme') === 'light';

function prefersReducedMotion(): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

/** Whether somebody may be looking at the page (it is shown and its window has the focus). */
function useAttention(): boolean {
  const [attended, setAttended] = useState(pageAttended);
  useEffect(() => watchAttention(setAttended), []);
  return attended;
}

/**
 * Loads the WebGL sky after the first paint; any failure leaves the CSS sky alone. Where the
 * sky draws slowly, the CSS animations of `overlay` (the energy star and its hint) move on only
 * when the sky draws, so that the window is redrawn at the sky's rate rather than the display's.
 * While nobody looks (`awake` false) the sky rests.
 */
function useSpaceScene(container: React.RefObject<HTMLDivElement>, overlay: React.RefObject<HTMLDivElement>, reducedMotion: boolean, awake: boolean) {
  const awakeNow = useRef(awake);
  const liveScene = useRef<SpaceScene | null>(null);
  useEffect(() => {
    awakeNow.current = awake;
    liveScene.current?.setAwake(awake);
  }, [awake]);

  useEffect(() => {
    const host = container.current;
    if (!host) return;
    let scene: SpaceScene | null = null;
    let stepper: ReturnType<typeof animationStepper> | null = null;
    const onDraw = (dt: number) => {
      const layer = overlay.current;
      if (!scene?.light() || !layer) return;
      stepper ??= animationStepper(animationsUnder(layer), pausedByStyle, (animation) => {
        // A held animation that reaches its end tells its element as a running one would.
        const target = animation.effect?.target;
        if (!target || typeof AnimationEvent !== 'function') return;
        target.dispatchEvent(new AnimationEvent('animationend', { bubbles: true, animationName: animation.animationName, pseudoElement: animation.effect?.pseudoElement ?? '' }));
      });
      stepper.step(dt * 1000);
    };
    let cancelled = false;
    let themeObserver: MutationObserver | null = null;
    let sizeObserver: ResizeObserver | null = null;

    const start = async () => {
      // Without WebGL on this machine or driver, the CSS sky, the star and the hint remain,
      // and three.js is not even fetched.
      const open = (antialias: boolean) => {
        const canvas = document.createElement('canvas');
        try {
          const context = canvas.getContext('webgl2', { antialias, alpha: true, powerPreference: 'high-performance' });
          return context ? { canvas, context } : null;
        } catch {
          return null;
        }
      };
      // Where the host knows that drawing runs on the processor, the lighter sky is drawn from
      // the start; elsewhere the scene times its first drawing to find out.
      const slow = hostDrawsOnProcessor();
      const made = open(!slow);
      if (!made) return;
      const { canvas, context } = made;
      let module: typeof import('./spaceScene');
      try {
        module = await import('./spaceScene');
      } catch {
        return;
      }
      if (cancelled) {
        context.getExtension('WEBGL_lose_context')?.loseContext();
        return;
      }
      try {
        scene = module.createSpaceScene(host, { canvas, context, reducedMotion, light: isLight(), slow, onDraw, awake: awakeNow.current });
      } catch {
        context.getExtension('WEBGL_lose_context')?.loseContext();
        return;
      }
      // A renderer found slow pays for multisampling on every pixel of every frame, and nothing
      // in the sky has an edge it would smooth (points that fade out, a plane wider than the
      // view): the sky moves to a canvas without it. Its first frame is drawn before the first
      // canvas goes, within the same task, so nothing blinks.
      if (scene.light() && context.getContextAttributes()?.antialias) {
        const plain = open(false);
        if (plain) {
          try {
            const next = module.createSpaceScene(host, { ...plain, reducedMotion, light: isLight(), slow: true, onDraw, awake: awakeNow.current });
            scene.dispose();
            // The old scene's release took the container's vignette mark with it.
            next.setLight(isLight());
            scene = next;
          } catch {
            plain.context.getExtension('WEBGL_lose_context')?.loseContext();
          }
        }
      }
      liveScene.current = scene;
      startupMark('scene-ready');
      themeObserver = new MutationObserver(() => scene?.setLight(isLight()));
      themeObserver.observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
      if (typeof ResizeObserver !== 'undefined') {
        sizeObserver = new ResizeObserver((entries) => {
          const box = entries[entries.length - 1]?.contentRect;
          if (box) scene?.resize(box.width, box.height);
        });
        sizeObserver.observe(host);
      }
    };

    // three.js is parsed and its shaders compiled only once the shell and the hero are on
    // screen; the CSS sky shows until then.
    const cancelStart = afterFirstFrame(() => void start());
    return () => {
      cancelled = true;
      cancelStart();
      themeObserver?.disconnect();
      sizeObserver?.disconnect();
      scene?.dispose();
      scene = null;
      liveScene.current = null;
      stepper?.release();
    };
  }, [container, overlay, reducedMotion]);
}

function starStyle(flight: StarFlight): CSSProperties {
  return {
    '--support-star-x': flight.travelX.toFixed(2) + 'vw',
    '--support-star-y': flight.travelY.toFixed(2) + 'vh',
    '--support-star-angle': flight.angle.toFixed(2) + 'deg',
    '--support-star-duration': flight.duration.toFixed(2) + 's',
    '--support-star-delay': flight.delay.toFixed(2) + 's',
    '--support-star-scale': flight.scale.toFixed(3),
  } as CSSProperties;
}

function EnergyStar({ onOpenSupport, reducedMotion, resting, layer }: { onOpenSupport: () => void; reducedMotion: boolean; resting: boolean; layer: React.RefObject<HTMLDivElement> }) {
  const lang = useLanguageStore((s) => s.lang);
  const texts = lang === 'en' ? TEXTS.en : TEXTS.zh;
  const [flight, setFlight] = useState(() => makeStarFlight(0, true));
  const [hintShown, setHintShown] = useState(true);
  // The star and the hint start moving once the first frame is on screen: until then their
  // animations would have the compositor redraw the window for every frame of the start-up.
  const [moving, setMoving] = useState(false);
  useEffect(() => afterFirstFrame(() => setMoving(true)), []);

  // The flight's own end (not its glow's or its parts'), once per flight.
  const onAnimationEnd = (event: AnimationEvent<HTMLButtonElement>) => {
    if (event.target !== event.currentTarget || !event.animationName.startsWith('support-star-cross')) return;
    const ended = Number(event.currentTarget.dataset.flight);
    setFlight((f) => (f.id === ended ? makeStarFlight(f.id + 1, false) : f));
  };

  return (
    <div ref={layer} className={'support-star-layer' + (reducedMotion ? ' support-star-still' : '') + (hintShown ? ' support-star-hinting' : '') + (moving ? '' : ' support-star-waiting') + (resting ? ' support-star-resting' : '')}>
      {hintShown && (
        <div className="support-star-hint" role="status">
          <span className="support-star-hint-spark" aria-hidden="true">
            ✦
          </span>
          <span>{texts.hint}</span>
          <button type="button" className="support-star-hint-close" aria-label={texts.closeHint} title={texts.close} onClick={() => setHintShown(false)}>
            ×
          </button>
        </div>
      )}
      <button
        key={flight.id}
        type="button"
        className="support-star"
        data-flight={flight.id}
        style={starStyle(flight)}
        title={texts.star}
        aria-label={texts.starLabel}
        onAnimationEnd={onAnimationEnd}
        onClick={() => {
          setHintShown(false);
          onOpenSupport();
        }}
      >
        <span className="support-star-tail" aria-hidden="true" />
        <span className="support-star-tail support-star-tail-short" aria-hidden="true" />
        <span className="support-star-core" aria-hidden="true">
          ✦
        </span>
        <span className="support-star-label" aria-hidden="true">
          {texts.star}
        </span>
      </button>
    </div>
  );
}

export function DeepSpaceBackground({ onOpenSupport }: { onOpenSupport?: () => void }) {
  const sky = useRef<HTMLDivElement>(null);
  const overlay = useRef<HTMLDivElement>(null);
  const [reducedMotion] = useState(prefersReducedMotion);
  const attended = useAttention();
  useSpaceScene(sky, overlay, reducedMotion, attended);
  return (
    <>
      <div ref={sky} className="deep-space-background" aria-hidden="true" />
      {onOpenSupport && <EnergyStar onOpenSupport={onOpenSupport} reducedMotion={reducedMotion} resting={!attended} layer={overlay} />}
    </>
  );
}
