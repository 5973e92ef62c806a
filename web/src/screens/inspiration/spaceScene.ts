// The WebGL part of the home view's sky: a star tunnel drifting towards the viewer in front of
// a slowly moving nebula, the camera leaning towards the pointer. Loaded on demand, after the
// home view is on screen; the CSS sky stands in until then, and for good where WebGL fails.
//
// The nebula's noise is the costly part, and it hardly changes: its three layers are drawn once
// into a texture (a "field"), and each frame only reads them at the places the slow drift and
// the pointer have moved them to, under the stars. Where drawing is slow (a renderer on the
// processor, as the host tells or the first drawing's time shows), the canvas draws at three
// quarters of the display's resolution (at half, the farthest stars blurred) and at most 12
// frames a second, with the motion of every display frame kept: each drawing costs the
// processor a whole-window composite as well, so the rate is what the cost follows; the far
// stars, most of the field, move about a pixel a drawing at that rate. While nobody looks (the
// page hidden, or its window without the focus) the sky rests: nothing is drawn and its clock
// stands still, so that it goes on from where it was.
import {
  ACESFilmicToneMapping,
  AdditiveBlending,
  BufferAttribute,
  BufferGeometry,
  CanvasTexture,
  Color,
  FogExp2,
  LinearFilter,
  Mesh,
  OrthographicCamera,
  PerspectiveCamera,
  PlaneGeometry,
  Points,
  PointsMaterial,
  RGBAFormat,
  SRGBColorSpace,
  Scene,
  ShaderMaterial,
  Texture,
  UnsignedByteType,
  Vector2,
  Vector4,
  WebGLRenderTarget,
  WebGLRenderer,
} from 'three';
import { drawsSlowly, easeOver, framePacer, parseColour, rendererName, restingClock } from './skyPacing';

export const STAR_COUNT = 2400;
export const STAR_DEPTH = 180;
const STAR_SPEED = 0.72;
const MAX_PIXEL_RATIO = 1.8;
const STAR_COLOURS = ['#9FC8FF', '#FFFFFF', '#FFD0A3'];

// The nebula shader reads p = its texture coordinate − 0.5, x stretched by STRETCH, shifted by
// the smoothed pointer (each coordinate within ±1) times POINTER_SHIFT.
const STRETCH = 1.65;
const POINTER_SHIFT = 0.035;
const DRIFT_RATE = 0.008;
// As time passes, the noise layers slide without changing: base = fbm(2 (p + b)) with
// b = (drift, −0.45 drift) / 2, detail = fbm(4.8 (p − d)) with d = (0.4 drift, drift) / 4.8,
// and the dust does not move. A field holds them over the plane's p plus FIELD_MARGIN on each
// side, for a moment of time; it serves while neither layer has slid further than the margin
// from where it was then, FIELD_REACH seconds either way at the fastest layer's speed.
const FIELD_MARGIN = 0.12;
const FIELD_REACH = FIELD_MARGIN / (DRIFT_RATE / 2);
// A new field is made for a moment this far ahead, so it serves about 50 s from when it is made,
const FIELD_LEAD = FIELD_REACH * 0.8;
// and it is drawn a strip per frame, starting this long before the old one runs out.
const FIELD_RENEW_BEFORE = 10;
const FIELD_STRIPS = 16;
const FIELD_MIN = new Vector2(-STRETCH / 2 - POINTER_SHIFT - FIELD_MARGIN, -0.5 - POINTER_SHIFT - FIELD_MARGIN);
const FIELD_SPAN = new Vector2(STRETCH + 2 * (POINTER_SHIFT + FIELD_MARGIN), 1 + 2 * (POINTER_SHIFT + FIELD_MARGIN));
// Field texels per unit of p, for each pixel of the canvas's height: the plane's visible height
// at the camera's distance (104) is 2 × 104 × tan 32° ≈ 130 of its 200 units, 0.65 of p's unit.
// The noise's finest octave spans about 8 pixels, so a texel may cover two.
const FIELD_TEXELS_PER_PIXEL = 0.5 / 0.65;
const MAX_FIELD_TEXELS_PER_P = 1024;

// Where drawing is slow: the share of the display's pixels drawn, and the shortest time between
// two drawings (seconds).
const SLOW_PIXEL_SCALE = 0.75;
const SLOW_FRAME_INTERVAL = 1 / 12;

/** The container's class once the canvas draws the vignette (the CSS one then stands down). */
export const VIGNETTE_DRAWN = 'deep-space-vignette-drawn';

export interface SpaceScene {
  setLight: (light: boolean) => void;
  resize: (width: number, height: number) => void;
  dispose: () => void;
  /** Frames drawn since mount. */
  frames: () => number;
  /** Whether somebody may be looking: the frame loop runs only then. */
  setAwake: (awake: boolean) => void;
  /** Whether drawing was found slow here and the lighter drawing is in use. */
  light: () => boolean;
}

const NOISE = /* glsl */ `
float hash(vec2 q) { return fract(sin(dot(q, vec2(127.1, 311.7))) * 43758.5453123); }

float noise(vec2 q) {
  vec2 i = floor(q);
  vec2 f = fract(q);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash(i);
  float b = hash(i + vec2(1.0, 0.0));
  float c = hash(i + vec2(0.0, 1.0));
  float d = hash(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float fbm(vec2 q) {
  float value = 0.0;
  float amplitude = 0.5;
  mat2 r = mat2(0.82, -0.57, 0.57, 0.82);
  for (int i = 0; i < 6; i++) {
    value += amplitude * noise(q);
    q = r * q * 2.03 + 7.1;
    amplitude *= 0.5;
  }
  return value;
}`;

// Draws a field: the texture's coordinates span FIELD_MIN .. FIELD_MIN + FIELD_SPAN of p.
const FIELD_VERTEX = /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = vec4(position.xy, 0.0, 1.0);
}`;

const FIELD_FRAGMENT = /* glsl */ `
uniform vec2 uMin;
uniform vec2 uSpan;
uniform vec2 uBaseAt;
uniform vec2 uDetailAt;
varying vec2 vUv;
${NOISE}
void main() {
  vec2 p = uMin + vUv * uSpan;
  gl_FragColor = vec4(fbm(2.0 * (p + uBaseAt)), fbm(4.8 * (p - uDetailAt)), fbm(3.2 * p + vec2(4.7, 1.9)), 1.0);
}`;

const NEBULA_VERTEX = /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

// uBaseShift and uDetailShift: how far each layer has slid since the field's moment.
const NEBULA_FRAGMENT = /* glsl */ `
uniform sampler2D uField;
uniform vec2 uMin;
uniform vec2 uSpan;
uniform vec2 uBaseShift;
uniform vec2 uDetailShift;
uniform float uLight;
uniform vec2 uPointer;
varying vec2 vUv;

void main() {
  vec2 p = vUv - 0.5;
  p.x *= ${STRETCH.toFixed(2)};
  p += uPointer * ${POINTER_SHIFT.toFixed(3)};
  float base = texture2D(uField, (p + uBaseShift - uMin) / uSpan).r;
  float detail = texture2D(uField, (p - uDetailShift - uMin) / uSpan).g;
  float cloud = smoothstep(0.43, 0.82, 0.72 * base + 0.4 * detail);
  float dust = smoothstep(0.38, 0.75, texture2D(uField, (p - uMin) / uSpan).b);
  float core = exp(-15.0 * pow(p.y + 0.2 * p.x, 2.0)) * (0.3 + 0.7 * base);
  vec3 colour = (mix(vec3(0.012, 0.025, 0.07), vec3(0.08, 0.21, 0.38), cloud)
      + vec3(0.34, 0.13, 0.08) * core * (0.35 + 0.65 * dust)) * mix(0.72, 1.12, uLight);
  float alpha = mix(0.64, 0.86, cloud) * mix(0.76, 0.52, uLight);
  gl_FragColor = vec4(colour, alpha);
}`;

// The vignette over the sky, as the CSS one: from transparent at 20 % of the way from the
// centre to the corners to the colour at the corners, mixed premultiplied, blended in the
// canvas's own (sRGB) values. Drawn here, it spares the compositor a layer over the whole sky
// on every frame.
const VIGNETTE_VERTEX = /* glsl */ `
varying vec2 vAt;
void main() {
  vAt = position.xy;
  gl_Position = vec4(position.xy, 0.0, 1.0);
}`;

const VIGNETTE_FRAGMENT = /* glsl */ `
uniform vec4 uColour;
varying vec2 vAt;
void main() {
  float t = clamp((length(vAt) / sqrt(2.0) - 0.2) / 0.8, 0.0, 1.0);
  gl_FragColor = vec4(uColour.rgb, uColour.a * t);
}`;

/** Where the base layer (b) and the detail layer (d) have slid to at `time` seconds. */
function layerShifts(time: number): { base: Vector2; detail: Vector2 } {
  const drift = time * DRIFT_RATE;
  return {
    base: new Vector2(drift / 2, (-0.45 * drift) / 2),
    detail: new Vector2((0.4 * drift) / 4.8, drift / 4.8),
  };
}

function starSprite(): Texture {
  const canvas = document.createElement('canvas');
  canvas.width = 64;
  canvas.height = 64;
  const ctx = canvas.getContext('2d');
  if (!ctx) return new Texture();
  const gradient = ctx.createRadialGradient(32, 32, 0, 32, 32, 32);
  gradient.addColorStop(0, 'rgba(255,255,255,1)');
  gradient.addColorStop(0.08, 'rgba(255,255,255,0.96)');
  gradient.addColorStop(0.3, 'rgba(188,218,255,0.3)');
  gradient.addColorStop(1, 'rgba(120,170,255,0)');
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, 64, 64);
  const texture = new CanvasTexture(canvas);
  texture.colorSpace = SRGBColorSpace;
  return texture;
}

function starField(): { positions: Float32Array; colours: Float32Array } {
  const positions = new Float32Array(STAR_COUNT * 3);
  const colours = new Float32Array(STAR_COUNT * 3);
  const colour = new Color();
  for (let i = 0; i < STAR_COUNT; i++) {
    const r = 3 + Math.pow(Math.random(), 0.62) * 42;
    const theta = Math.random() * Math.PI * 2;
    positions[i * 3] = Math.cos(theta) * r;
    positions[i * 3 + 1] = Math.sin(theta) * r * 0.62;
    positions[i * 3 + 2] = 8 - Math.random() * STAR_DEPTH;
    colour.set(STAR_COLOURS[Math.floor(Math.random() * STAR_COLOURS.length)]);
    colour.multiplyScalar(0.35 + Math.random() * 0.65);
    colours[i * 3] = colour.r;
    colours[i * 3 + 1] = colour.g;
    colours[i * 3 + 2] = colour.b;
  }
  return { positions, colours };
}

/** Builds the scene on the given WebGL 2 context and puts its canvas into `container`. */
export function createSpaceScene(
  container: HTMLElement,
  options: {
    canvas: HTMLCanvasElement;
    context: WebGL2RenderingContext;
    reducedMotion: boolean;
    light: boolean;
    /** Drawing is known to be slow here: the lighter drawing from the start, without timing. */
    slow?: boolean;
    /** After each drawing of the moving sky: the seconds of motion it drew. */
    onDraw?: (dt: number) => void;
    /** Whether somebody may be looking at first (true unless given); the first frame is drawn either way. */
    awake?: boolean;
  },
): SpaceScene {
  const renderer = new WebGLRenderer({
    canvas: options.canvas,
    context: options.context,
    antialias: options.context.getContextAttributes()?.antialias ?? true,
    alpha: true,
    powerPreference: 'high-performance',
  });
  renderer.setClearColor(0x03050d, 0);
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = ACESFilmicToneMapping;
  const displayRatio = Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO);
  renderer.setPixelRatio(displayRatio);

  const scene = new Scene();
  scene.fog = new FogExp2(0x03050d, 0.012);
  const camera = new PerspectiveCamera(64, 1, 0.1, 240);
  camera.position.set(0, 0, 12);

  // The field: drawn into `front` whole, or into `back` a strip at a time and then swapped in.
  const fieldTarget = (width: number, height: number) =>
    new WebGLRenderTarget(width, height, {
      type: UnsignedByteType,
      format: RGBAFormat,
      minFilter: LinearFilter,
      magFilter: LinearFilter,
      generateMipmaps: false,
      depthBuffer: false,
    });
  const fieldMaterial = new ShaderMaterial({
    vertexShader: FIELD_VERTEX,
    fragmentShader: FIELD_FRAGMENT,
    depthTest: false,
    depthWrite: false,
    uniforms: {
      uMin: { value: FIELD_MIN },
      uSpan: { value: FIELD_SPAN },
      uBaseAt: { value: new Vector2() },
      uDetailAt: { value: new Vector2() },
    },
  });
  const fieldGeometry = new PlaneGeometry(2, 2);
  const fieldQuad = new Mesh(fieldGeometry, fieldMaterial);
  fieldQuad.frustumCulled = false;
  const fieldScene = new Scene();
  fieldScene.add(fieldQuad);
  const fieldCamera = new OrthographicCamera();
  const field = {
    front: null as WebGLRenderTarget | null,
    back: null as WebGLRenderTarget | null,
    texelsPerP: 0,
    /** The moment the front field holds the layers at. */
    at: 0,
    /** While a new field is drawn into `back`: its moment and the next strip. */
    next: null as { at: number; strip: number } | null,
  };

  const nebulaGeometry = new PlaneGeometry(320, 200);
  const nebulaMaterial = new ShaderMaterial({
    vertexShader: NEBULA_VERTEX,
    fragmentShader: NEBULA_FRAGMENT,
    transparent: true,
    depthWrite: false,
    uniforms: {
      uField: { value: null },
      uMin: { value: FIELD_MIN },
      uSpan: { value: FIELD_SPAN },
      uBaseShift: { value: new Vector2() },
      uDetailShift: { value: new Vector2() },
      uLight: { value: 0 },
      uPointer: { value: new Vector2() },
    },
  });
  const nebula = new Mesh(nebulaGeometry, nebulaMaterial);
  nebula.position.z = -92;
  scene.add(nebula);

  const { positions, colours } = starField();
  const starGeometry = new BufferGeometry();
  const positionAttribute = new BufferAttribute(positions, 3);
  starGeometry.setAttribute('position', positionAttribute);
  starGeometry.setAttribute('color', new BufferAttribute(colours, 3));
  const sprite = starSprite();
  const starMaterial = new PointsMaterial({
    size: 0.34,
    sizeAttenuation: true,
    transparent: true,
    opacity: 0.88,
    vertexColors: true,
    map: sprite,
    alphaTest: 0.008,
    blending: AdditiveBlending,
    depthWrite: false,
  });
  scene.add(new Points(starGeometry, starMaterial));

  const vignetteGeometry = new PlaneGeometry(2, 2);
  const vignetteMaterial = new ShaderMaterial({
    vertexShader: VIGNETTE_VERTEX,
    fragmentShader: VIGNETTE_FRAGMENT,
    transparent: true,
    depthTest: false,
    depthWrite: false,
    uniforms: { uColour: { value: new Vector4() } },
  });
  const vignette = new Mesh(vignetteGeometry, vignetteMaterial);
  vignette.frustumCulled = false;
  vignette.renderOrder = 1;
  vignette.visible = false;
  scene.add(vignette);

  const canvas = renderer.domElement;
  canvas.style.width = '100%';
  canvas.style.height = '100%';
  canvas.style.display = 'block';
  container.appendChild(canvas);

  const pointer = new Vector2();
  const target = new Vector2();
  const clock = restingClock(performance.now() / 1000);
  const elapsed = () => clock.elapsed(performance.now() / 1000);
  let size = { width: -1, height: -1 };
  let pacer = framePacer(0);
  let slow = false;
  let frame = 0;
  let drawn = 0;
  let disposed = false;

  const setLight = (light: boolean) => {
    nebulaMaterial.uniforms.uLight.value = light ? 1 : 0;
    starMaterial.opacity = light ? 0.52 : 0.88;
    renderer.toneMappingExposure = light ? 1.28 : 1.08;
    // The theme's vignette colour; one this cannot read is left to the CSS vignette.
    const colour = parseColour(getComputedStyle(container).getPropertyValue('--space-vignette'));
    if (colour) (vignetteMaterial.uniforms.uColour.value as Vector4).fromArray(colour);
    vignette.visible = colour !== null;
    container.classList.toggle(VIGNETTE_DRAWN, vignette.visible && drawn > 0);
  };
  setLight(options.light);

  /** Points the nebula at the front field. */
  const showField = () => {
    nebulaMaterial.uniforms.uField.value = field.front?.texture ?? null;
  };

  const drawField = (into: WebGLRenderTarget, at: number, strip: number | null) => {
    const { base, detail } = layerShifts(at);
    (fieldMaterial.uniforms.uBaseAt.value as Vector2).copy(base);
    (fieldMaterial.uniforms.uDetailAt.value as Vector2).copy(detail);
    if (strip === null) {
      into.scissorTest = false;
    } else {
      const rows = Math.ceil(into.height / FIELD_STRIPS);
      into.scissor.set(0, strip * rows, into.width, rows);
      into.scissorTest = true;
    }
    renderer.setRenderTarget(into);
    renderer.render(fieldScene, fieldCamera);
    renderer.setRenderTarget(null);
  };

  /**
   * Makes the field whole, for the moment ahead of `time`; the first time also judges whether
   * drawing is slow here, by the time the field's noise took, unless that is known already.
   */
  const buildField = (time: number) => {
    const height = Math.max(size.height, 1) * displayRatio;
    const texelsPerP = Math.min(Math.max(Math.round(height * FIELD_TEXELS_PER_PIXEL), 16), MAX_FIELD_TEXELS_PER_P);
    const width = Math.ceil(FIELD_SPAN.x * texelsPerP);
    const rows = Math.ceil(FIELD_SPAN.y * texelsPerP);
    const judge = field.front === null;
    field.front?.dispose();
    field.back?.dispose();
    field.front = fieldTarget(width, rows);
    field.back = fieldTarget(width, rows);
    field.texelsPerP = texelsPerP;
    field.at = time + FIELD_LEAD;
    field.next = null;
    if (judge && !options.slow) {
      // One pixel first, so that the timed drawing holds no shader compiling; reading a pixel
      // back waits until the drawing is done.
      const probe = new Uint8Array(4);
      field.front.scissor.set(0, 0, 1, 1);
      field.front.scissorTest = true;
      renderer.setRenderTarget(field.front);
      renderer.render(fieldScene, fieldCamera);
      renderer.readRenderTargetPixels(field.front, 0, 0, 1, 1, probe);
      const t0 = performance.now();
      drawField(field.front, field.at, null);
      renderer.readRenderTargetPixels(field.front, 0, 0, 1, 1, probe);
      const ms = performance.now() - t0;
      setSlow(drawsSlowly(rendererName(options.context), ms, width * rows));
    } else {
      if (judge) setSlow(true);
      drawField(field.front, field.at, null);
    }
    showField();
  };

  /** Keeps the field serving at `time`: a strip of the next one per frame, or a whole one at once. */
  const keepField = (time: number) => {
    const height = Math.max(size.height, 1) * displayRatio;
    const wanted = height * FIELD_TEXELS_PER_PIXEL;
    const resized = wanted > field.texelsPerP * 1.25 && field.texelsPerP < MAX_FIELD_TEXELS_PER_P;
    if (!field.front || resized || Math.abs(time - field.at) > FIELD_REACH) {
      buildField(time);
      return;
    }
    if (!field.next && time > field.at + FIELD_REACH - FIELD_RENEW_BEFORE) field.next = { at: time + FIELD_LEAD, strip: 0 };
    if (field.next && field.back) {
      drawField(field.back, field.next.at, field.next.strip++);
      if (field.next.strip === FIELD_STRIPS) {
        [field.front, field.back] = [field.back, field.front];
        field.at = field.next.at;
        field.next = null;
        showField();
      }
    }
  };

  const setSlow = (value: boolean) => {
    slow = value;
    pacer = framePacer(slow ? SLOW_FRAME_INTERVAL : 0);
    renderer.setPixelRatio(slow ? displayRatio * SLOW_PIXEL_SCALE : displayRatio);
    if (size.width >= 0) renderer.setSize(size.width, size.height, false);
  };

  const resize = (width: number, height: number) => {
    // Setting a canvas's size clears it, even to the same size.
    if (width === size.width && height === size.height) return;
    size = { width, height };
    renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(height, 1);
    camera.updateProjectionMatrix();
    // Without the frame loop (reduced motion, or resting), the still frame is drawn again at
    // the new size.
    if ((options.reducedMotion || clock.resting()) && drawn > 0) draw(0, 1);
  };

  const onPointerMove = (event: PointerEvent) => {
    const rect = container.getBoundingClientRect();
    const w = Math.max(rect.width, 1);
    const h = Math.max(rect.height, 1);
    pointer.set(((event.clientX - rect.left) / w) * 2 - 1, -(((event.clientY - rect.top) / h) * 2 - 1));
    target.set(1.9 * pointer.x, 1.15 * pointer.y);
  };

  // Moves everything by `dt` seconds of star flight and `frames` display frames of easing.
  const draw = (dt: number, frames: number) => {
    const time = elapsed();
    keepField(time);
    const step = STAR_SPEED * dt;
    for (let i = 2; i < positions.length; i += 3) {
      positions[i] += step;
      if (positions[i] > 10) positions[i] -= STAR_DEPTH;
    }
    positionAttribute.needsUpdate = true;
    const camEase = easeOver(0.035, frames);
    camera.position.x += (target.x - camera.position.x) * camEase;
    camera.position.y += (target.y - camera.position.y) * camEase;
    camera.lookAt(0.5 * pointer.x, 0.32 * pointer.y, -36);
    const { base, detail } = layerShifts(time);
    const { base: baseAt, detail: detailAt } = layerShifts(field.at);
    (nebulaMaterial.uniforms.uBaseShift.value as Vector2).subVectors(base, baseAt);
    (nebulaMaterial.uniforms.uDetailShift.value as Vector2).subVectors(detail, detailAt);
    (nebulaMaterial.uniforms.uPointer.value as Vector2).lerp(pointer, easeOver(0.018, frames));
    renderer.render(scene, camera);
    if (drawn++ === 0 && vignette.visible) container.classList.add(VIGNETTE_DRAWN);
  };

  const loop = (now: number) => {
    frame = 0;
    if (disposed) return;
    const step = pacer.tick(now / 1000);
    if (step) {
      draw(step.dt, step.frames);
      options.onDraw?.(step.dt);
    }
    frame = requestAnimationFrame(loop);
  };

  // Resting draws nothing; on waking the next frame moves nothing and draws, and the clock goes
  // on from where it stood.
  const setAwake = (awake: boolean) => {
    if (options.reducedMotion || disposed) return;
    const now = performance.now();
    if (!awake) {
      clock.rest(now / 1000);
      cancelAnimationFrame(frame);
      frame = 0;
    } else if (clock.resting()) {
      clock.wake(now / 1000);
      pacer.restart();
      frame = requestAnimationFrame(loop);
    }
  };

  const rect = container.getBoundingClientRect();
  resize(rect.width, rect.height);
  if (options.reducedMotion) {
    draw(0, 1);
  } else {
    window.addEventListener('pointermove', onPointerMove, { passive: true });
    loop(performance.now());
    if (options.awake === false) setAwake(false);
  }

  return {
    setLight,
    resize,
    frames: () => drawn,
    light: () => slow,
    setAwake,
    dispose: () => {
      if (disposed) return;
      disposed = true;
      cancelAnimationFrame(frame);
      window.removeEventListener('pointermove', onPointerMove);
      nebulaGeometry.dispose();
      nebulaMaterial.dispose();
      fieldGeometry.dispose();
      fieldMaterial.dispose();
      field.front?.dispose();
      field.back?.dispose();
      starGeometry.dispose();
      starMaterial.dispose();
      vignetteGeometry.dispose();
      vignetteMaterial.dispose();
      container.classList.remove(VIGNETTE_DRAWN);
      sprite.dispose();
      renderer.dispose();
      // Gives the GPU context back now rather than whenever the canvas is collected.
      renderer.forceContextLoss();
      canvas.remove();
    },
  };
}
