import { useEffect, useRef } from "react";
import { RIPPLE_FRAGMENT, RIPPLE_VERTEX } from "./rippleShader";
import { useSurfaceMoving } from "./surfaceMoving";

function compile(gl: WebGLRenderingContext, type: number, src: string): WebGLShader | null {
  const sh = gl.createShader(type);
  if (!sh) return null;
  gl.shaderSource(sh, src);
  gl.compileShader(sh);
  if (!gl.getShaderParameter(sh, gl.COMPILE_STATUS)) {
    gl.deleteShader(sh);
    return null;
  }
  return sh;
}

function makeProgram(gl: WebGLRenderingContext): WebGLProgram | null {
  const vs = compile(gl, gl.VERTEX_SHADER, RIPPLE_VERTEX);
  const fs = compile(gl, gl.FRAGMENT_SHADER, RIPPLE_FRAGMENT);
  if (!vs || !fs) return null;
  const prog = gl.createProgram();
  if (!prog) return null;
  gl.attachShader(prog, vs);
  gl.attachShader(prog, fs);
  gl.linkProgram(prog);
  if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) return null;
  return prog;
}

/** Draws one frame of the field: the smoothed pointer, seconds since start, dark mode. */
type RippleDraw = (mouse: { x: number; y: number }, seconds: number, dark: boolean) => void;

/** Sets up WebGL on the canvas (sized already); null without WebGL or the shader program. */
function rippleDrawer(canvas: HTMLCanvasElement): RippleDraw | null {
  let gl: WebGLRenderingContext | null;
  try {
    // No depth or stencil buffer and no multisampling: one flat triangle that covers the screen
    // has no edge to smooth, and each would cost a window-sized buffer. The buffer is kept: a
    // lone frame drawn after a quiet spell (a change of appearance) is otherwise never shown.
    gl = canvas.getContext("webgl", { antialias: false, premultipliedAlpha: false, depth: false, stencil: false, preserveDrawingBuffer: true });
  } catch {
    gl = null;
  }
  if (!gl) return null;
  const prog = makeProgram(gl);
  if (!prog) return null;
  gl.useProgram(prog);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
  const loc = gl.getAttribLocation(prog, "a_pos");
  gl.enableVertexAttribArray(loc);
  gl.vertexAttribPointer(loc, 2, gl.FLOAT, false, 0, 0);
  const uRes = gl.getUniformLocation(prog, "u_res");
  const uMouse = gl.getUniformLocation(prog, "u_mouse");
  const uTime = gl.getUniformLocation(prog, "u_time");
  const uDark = gl.getUniformLocation(prog, "u_dark");
  const g = gl;
  return (mouse, seconds, dark) => {
    const w = g.drawingBufferWidth;
    const h = g.drawingBufferHeight;
    g.viewport(0, 0, w, h);
    g.uniform2f(uRes, w, h);
    g.uniform2f(uMouse, mouse.x, mouse.y);
    g.uniform1f(uTime, seconds);
    g.uniform1f(uDark, dark ? 1 : 0);
    g.drawArrays(g.TRIANGLES, 0, 3);
  };
}

/** The halo has caught up with the pointer once it is this close (in window fractions). */
const HALO_SETTLED = 0.0015;
const FRAME_MS = 1000 / 60;
/**
 * Where the page is drawn in software (many Linux machines), each frame of the field draws the
 * whole window again, and a full-size buffer at the display's rate took several cores. The
 * field has no detail finer than a few dozen pixels, so it is drawn at a quarter of the
 * window's size in each direction and stretched; the halo, a faint tint, goes to the pointer
 * once the pointer rests, easing there at 15 frames a second.
 */
export const BUFFER_SCALE = 0.25;
export const HALO_FRAME_MS = 1000 / 15;
export const HALO_REST_MS = 250;

/** The drawing buffer's size for a window of `width` x `height` CSS pixels. */
export function rippleBufferSize(width: number, height: number, dpr: number): { width: number; height: number } {
  const scale = Math.min(dpr || 1, 2) * BUFFER_SCALE;
  return { width: Math.max(1, Math.floor(width * scale)), height: Math.max(1, Math.floor(height * scale)) };
}

interface HaloLoop {
  /** The pointer moved to (x, y) in window fractions; the halo follows once it rests. */
  moveTo(x: number, y: number): void;
  /** Draws again (and eases the halo on) unless the page is hidden or held. */
  redraw(): void;
  setHeld(held: boolean): void;
  dispose(): void;
}

/** The frames of the field: the halo eased toward the pointer, at most HALO_FRAME_MS apart. */
function haloLoop(paint: (mouse: { x: number; y: number }) => void, reduced: () => boolean): HaloLoop {
  const hidden = () => document.visibilityState === "hidden";
  const target = { x: 0.5, y: 0.5 };
  const mouse = { x: 0.5, y: 0.5 };
  let held = false;
  let frame = 0;
  let pause: ReturnType<typeof setTimeout> | null = null;
  let rest: ReturnType<typeof setTimeout> | null = null;
  let lastStep = 0;
  const step = (at: number) => {
    frame = 0;
    if (hidden() || held) {
      lastStep = 0;
      return;
    }
    // 12 % of the way per 60 Hz frame, scaled by the time since the last step, so that a
    // slow frame rate neither slows the halo nor keeps frames coming for longer.
    const frames = lastStep === 0 ? 1 : Math.min(30, Math.max(0, (at - lastStep) / FRAME_MS));
    lastStep = at;
    const k = reduced() ? 1 : 1 - Math.pow(1 - 0.12, frames);
    mouse.x += (target.x - mouse.x) * k;
    mouse.y += (target.y - mouse.y) * k;
    paint(mouse);
    if (Math.abs(target.x - mouse.x) > HALO_SETTLED || Math.abs(target.y - mouse.y) > HALO_SETTLED) {
      // The next frame after a pause: the frames between would draw what none can tell apart.
      frame = -1;
      pause = setTimeout(() => {
        pause = null;
        frame = requestAnimationFrame(step);
      }, HALO_FRAME_MS - FRAME_MS);
    } else {
      lastStep = 0;
    }
  };
  const redraw = () => {
    if (frame === 0 && !hidden() && !held) frame = requestAnimationFrame(step);
  };
  return {
    moveTo(x, y) {
      target.x = x;
      target.y = y;
      if (rest !== null) clearTimeout(rest);
      rest = setTimeout(() => {
        rest = null;
        redraw();
      }, HALO_REST_MS);
    },
    redraw,
    setHeld(next) {
      held = next;
      redraw();
    },
    dispose() {
      if (pause !== null) clearTimeout(pause);
      if (rest !== null) clearTimeout(rest);
      if (frame > 0) cancelAnimationFrame(frame);
    },
  };
}

/**
 * The slowly drifting colour field behind the workspace; draws nothing without WebGL.
 * It draws a frame only when something changes: while the halo moves to the pointer and after a
 * resize, a change of appearance or the page being shown again; the drift, too slow to see
 * from one frame to the next, moves on in those frames. Nothing is drawn while the page is
 * hidden, nor while a surface is dragged over it (the halo catches up after the drag). With
 * reduced motion the field stands still and the halo jumps.
 */
export function RippleBackground() {
  const ref = useRef<HTMLCanvasElement>(null);

  useEffect(() => {
    const canvas = ref.current;
    if (!canvas) return;
    const size = () => {
      const buffer = rippleBufferSize(window.innerWidth, window.innerHeight, window.devicePixelRatio);
      canvas.width = buffer.width;
      canvas.height = buffer.height;
    };
    // The drawing buffer gets its size before the context exists.
    size();
    const draw = rippleDrawer(canvas);
    if (!draw) return;

    const dark = window.matchMedia?.("(prefers-color-scheme: dark)");
    const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)");
    const start = performance.now();
    const stillAt = performance.now();
    const halo = haloLoop(
      (mouse) => draw(mouse, ((reduced?.matches ? stillAt : performance.now()) - start) / 1000, dark?.matches ?? false),
      () => reduced?.matches ?? false,
    );
    const redraw = halo.redraw;
    const onSurfaceMoving = ({ moving }: { moving: boolean }) => halo.setHeld(moving);
    const onMove = (e: PointerEvent) => halo.moveTo(e.clientX / Math.max(1, window.innerWidth), e.clientY / Math.max(1, window.innerHeight));
    const onResize = () => {
      size();
      redraw();
    };
    window.addEventListener("pointermove", onMove, { passive: true });
    window.addEventListener("resize", onResize);
    const stopSurface = useSurfaceMoving.subscribe(onSurfaceMoving);
    document.addEventListener("visibilitychange", redraw);
    dark?.addEventListener?.("change", redraw);
    redraw();

    return () => {
      halo.dispose();
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("resize", onResize);
      stopSurface();
      document.removeEventListener("visibilitychange", redraw);
      dark?.removeEventListener?.("change", redraw);
    };
  }, []);

  return <canvas ref={ref} className="tvo-ripple-bg" aria-hidden="true" />;
}
