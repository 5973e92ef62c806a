// The WebGL part of the home view's sky: a star tunnel drifting towards the viewer in front of
// a slowly moving nebula, the camera leaning towards the pointer. Loaded on demand, after the
// home view is on screen; the CSS sky stands in until then, and for good where WebGL fails.
import {
  ACESFilmicToneMapping,
  AdditiveBlending,
  BufferAttribute,
  BufferGeometry,
  CanvasTexture,
  Clock,
  Color,
  FogExp2,
  Mesh,
  PerspectiveCamera,
  PlaneGeometry,
  Points,
  PointsMaterial,
  SRGBColorSpace,
  Scene,
  ShaderMaterial,
  Texture,
  Vector2,
  WebGLRenderer,
} from 'three';

export const STAR_COUNT = 2400;
export const STAR_DEPTH = 180;
const STAR_SPEED = 0.72;
const MAX_FRAME_STEP = 0.04;
const MAX_PIXEL_RATIO = 1.8;
const STAR_COLOURS = ['#9FC8FF', '#FFFFFF', '#FFD0A3'];

export interface SpaceScene {
  setLight: (light: boolean) => void;
  resize: (width: number, height: number) => void;
  dispose: () => void;
  /** Frames drawn since mount. */
  frames: () => number;
}

const VERTEX = /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}`;

const FRAGMENT = /* glsl */ `
uniform float uTime;
uniform float uLight;
uniform vec2 uPointer;
varying vec2 vUv;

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
}

void main() {
  vec2 p = vUv - 0.5;
  p.x *= 1.65;
  p += uPointer * 0.035;
  float drift = uTime * 0.008;
  float base = fbm(2.0 * p + vec2(drift, -0.45 * drift));
  float detail = fbm(4.8 * p - vec2(0.4 * drift, drift));
  float cloud = smoothstep(0.43, 0.82, 0.72 * base + 0.4 * detail);
  float dust = smoothstep(0.38, 0.75, fbm(3.2 * p + vec2(4.7, 1.9)));
  float core = exp(-15.0 * pow(p.y + 0.2 * p.x, 2.0)) * (0.3 + 0.7 * base);
  vec3 colour = (mix(vec3(0.012, 0.025, 0.07), vec3(0.08, 0.21, 0.38), cloud)
      + vec3(0.34, 0.13, 0.08) * core * (0.35 + 0.65 * dust)) * mix(0.72, 1.12, uLight);
  float alpha = mix(0.64, 0.86, cloud) * mix(0.76, 0.52, uLight);
  gl_FragColor = vec4(colour, alpha);
}`;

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
  options: { canvas: HTMLCanvasElement; context: WebGL2RenderingContext; reducedMotion: boolean; light: boolean },
): SpaceScene {
  const renderer = new WebGLRenderer({
    canvas: options.canvas,
    context: options.context,
    antialias: true,
    alpha: true,
    powerPreference: 'high-performance',
  });
  renderer.setClearColor(0x03050d, 0);
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = ACESFilmicToneMapping;
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, MAX_PIXEL_RATIO));

  const scene = new Scene();
  scene.fog = new FogExp2(0x03050d, 0.012);
  const camera = new PerspectiveCamera(64, 1, 0.1, 240);
  camera.position.set(0, 0, 12);

  const nebulaGeometry = new PlaneGeometry(320, 200);
  const nebulaMaterial = new ShaderMaterial({
    vertexShader: VERTEX,
    fragmentShader: FRAGMENT,
    transparent: true,
    depthWrite: false,
    uniforms: { uTime: { value: 0 }, uLight: { value: 0 }, uPointer: { value: new Vector2() } },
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

  const canvas = renderer.domElement;
  canvas.style.width = '100%';
  canvas.style.height = '100%';
  canvas.style.display = 'block';
  container.appendChild(canvas);

  const pointer = new Vector2();
  const target = new Vector2();
  const clock = new Clock();
  let frame = 0;
  let drawn = 0;
  let disposed = false;

  const setLight = (light: boolean) => {
    nebulaMaterial.uniforms.uLight.value = light ? 1 : 0;
    starMaterial.opacity = light ? 0.52 : 0.88;
    renderer.toneMappingExposure = light ? 1.28 : 1.08;
  };
  setLight(options.light);

  let size = { width: -1, height: -1 };
  const resize = (width: number, height: number) => {
    // Setting a canvas's size clears it, even to the same size.
    if (width === size.width && height === size.height) return;
    size = { width, height };
    renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(height, 1);
    camera.updateProjectionMatrix();
    // Without the frame loop, the one still frame is drawn again at the new size.
    if (options.reducedMotion && drawn > 0) draw();
  };

  const onPointerMove = (event: PointerEvent) => {
    const rect = container.getBoundingClientRect();
    const w = Math.max(rect.width, 1);
    const h = Math.max(rect.height, 1);
    pointer.set(((event.clientX - rect.left) / w) * 2 - 1, -(((event.clientY - rect.top) / h) * 2 - 1));
    target.set(1.9 * pointer.x, 1.15 * pointer.y);
  };

  const draw = () => {
    const dt = Math.min(clock.getDelta(), MAX_FRAME_STEP);
    const step = STAR_SPEED * dt;
    for (let i = 2; i < positions.length; i += 3) {
      positions[i] += step;
      if (positions[i] > 10) positions[i] -= STAR_DEPTH;
    }
    positionAttribute.needsUpdate = true;
    camera.position.x += (target.x - camera.position.x) * 0.035;
    camera.position.y += (target.y - camera.position.y) * 0.035;
    camera.lookAt(0.5 * pointer.x, 0.32 * pointer.y, -36);
    nebulaMaterial.uniforms.uTime.value = clock.elapsedTime;
    (nebulaMaterial.uniforms.uPointer.value as Vector2).lerp(pointer, 0.018);
    renderer.render(scene, camera);
    drawn++;
  };

  const loop = () => {
    if (disposed) return;
    draw();
    frame = requestAnimationFrame(loop);
  };

  const rect = container.getBoundingClientRect();
  resize(rect.width, rect.height);
  if (!options.reducedMotion) window.addEventListener('pointermove', onPointerMove, { passive: true });
  clock.start();
  if (options.reducedMotion) draw();
  else loop();

  return {
    setLight,
    resize,
    frames: () => drawn,
    dispose: () => {
      if (disposed) return;
      disposed = true;
      cancelAnimationFrame(frame);
      window.removeEventListener('pointermove', onPointerMove);
      nebulaGeometry.dispose();
      nebulaMaterial.dispose();
      starGeometry.dispose();
      starMaterial.dispose();
      sprite.dispose();
      renderer.dispose();
      // Gives the GPU context back now rather than whenever the canvas is collected.
      renderer.forceContextLoss();
      canvas.remove();
    },
  };
}
