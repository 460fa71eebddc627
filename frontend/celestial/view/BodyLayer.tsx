// Planets and suns as labelled round elements, placed every frame; a press drags the
// body, a long press pins or frees it, a drop near its system's centre makes it the sun.
import { useRef } from "react";
import { isSunDrop, worldToScreen, type Point } from "../camera";
import { celestialEngine, useCelestialStore } from "../celestial";
import type { CelestialBody } from "../../model/celestialTypes";
import { bodyTitle, isDimmed, labelSize } from "./bodyStyle";
import { useFrame, type Frame } from "./frame";

export const LONG_PRESS_MS = 500;

export interface BodyLayerProps {
  bodies: readonly CelestialBody[];
  toWorld: (clientX: number, clientY: number) => Point;
  onDragStart: () => void;
  onDragEnd: () => void;
  /** A planet became the sun at the system's centre after a drop at `from`. */
  onSunDrop: (bodyId: string, systemId: string, from: Point, to: Point) => void;
  onFocus: (body: Point) => void;
}

interface Drawn {
  zoom: number;
  radius: number;
  opacity: number;
  dim: boolean;
  pinned: boolean;
}

interface Drag {
  id: string;
  pointerId: number;
  wasPinned: boolean;
  longPressed: boolean;
  /** What the release leaves: the state before the press, or its opposite after a long press. */
  leavePinned: boolean;
  timer: ReturnType<typeof setTimeout> | null;
}

/** Places one body for the frame, touching only what changed since `last`; returns what it drew. */
function drawBody(el: HTMLDivElement, b: CelestialBody, f: Frame, last: Drawn | undefined, pinned: boolean): Drawn {
  const zoom = f.camera.zoom;
  const r = b.radius * zoom;
  const s = worldToScreen(f.camera, f.size, b.x, b.y);
  el.style.display = "";
  el.style.transform = `translate3d(${(s.x - r).toFixed(2)}px, ${(s.y - r).toFixed(2)}px, 0)`;
  const dim = isDimmed(b, f.lastSystemId);
  if (!last || last.zoom !== zoom || last.radius !== b.radius) {
    el.style.width = el.style.height = `${2 * r}px`;
    const label = el.querySelector<HTMLElement>(".tvo-cel-label");
    const size = labelSize(b.type, zoom);
    if (label) {
      label.style.display = size === null ? "none" : "";
      if (size !== null) label.style.fontSize = `${size}px`;
      label.style.maxWidth = `${0.85 * 2 * r}px`;
    }
  }
  if (!last || last.opacity !== b.luminosity) el.style.opacity = String(b.luminosity);
  if (!last || last.dim !== dim) el.style.filter = dim ? "saturate(0.5) brightness(0.65)" : "";
  if (!last || last.pinned !== pinned) {
    el.firstElementChild?.classList.toggle("pinned", pinned);
    el.title = bodyTitle({ label: b.label, pinned });
  }
  return { zoom, radius: b.radius, opacity: b.luminosity, dim, pinned };
}

/** A release leaves the body pinned or free; a free planet dropped near its system's centre becomes the sun. */
function releaseBody(d: Drag, onSunDrop: BodyLayerProps["onSunDrop"]): void {
  const b = celestialEngine.getBody(d.id);
  if (!b) return;
  if (d.leavePinned) {
    celestialEngine.pinBody(d.id);
    return;
  }
  celestialEngine.unpinBody(d.id);
  const system = celestialEngine.getSystem(b.solarSystemId);
  if (b.type === "planet" && system) {
    const centre = { x: system.centerX, y: system.centerY };
    if (isSunDrop(b, centre)) {
      const from = { x: b.x, y: b.y };
      celestialEngine.setSun(b.id, system.id);
      onSunDrop(b.id, system.id, from, centre);
    }
  }
}

export function BodyLayer({ bodies, toWorld, onDragStart, onDragEnd, onSunDrop, onFocus }: BodyLayerProps) {
  const elements = useRef(new Map<string, HTMLDivElement>());
  const drawn = useRef(new Map<string, Drawn>());
  const drag = useRef<Drag | null>(null);

  useFrame((f) => {
    for (const [id, el] of elements.current) {
      const b = f.bodyOf(id);
      if (!b || (b.type !== "planet" && b.type !== "sun")) {
        el.style.display = "none";
        continue;
      }
      // While held, the body shows what the release will leave.
      const d = drag.current;
      const pinned = d && d.id === id ? d.leavePinned : b.pinned;
      drawn.current.set(id, drawBody(el, b, f, drawn.current.get(id), pinned));
    }
  });

  const endDrag = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d || d.pointerId !== e.pointerId) return;
    drag.current = null;
    if (d.timer) clearTimeout(d.timer);
    onDragEnd();
    releaseBody(d, onSunDrop);
  };

  const ordered = [...bodies].sort((a, b) => (a.type === "sun" ? 1 : 0) - (b.type === "sun" ? 1 : 0));

  return (
    <div className="tvo-cel-bodies">
      {ordered.map((b) => (
        <div
          key={b.id}
          ref={(el) => {
            if (el) elements.current.set(b.id, el);
            else {
              elements.current.delete(b.id);
              drawn.current.delete(b.id);
            }
          }}
          className={`tvo-cel-body ${b.type}`}
          data-celestial-body={b.id}
          style={{ display: "none" }}
          onPointerDown={(e) => {
            if (e.button !== 0) return;
            e.stopPropagation();
            e.currentTarget.setPointerCapture?.(e.pointerId);
            const body = celestialEngine.getBody(b.id);
            if (!body) return;
            const d: Drag = { id: b.id, pointerId: e.pointerId, wasPinned: body.pinned, longPressed: false, leavePinned: body.pinned, timer: null };
            // A long press on the page's timer: it belongs to the pointer gesture and ends with it.
            d.timer = setTimeout(() => {
              d.timer = null;
              d.longPressed = true;
              d.leavePinned = !d.wasPinned;
              useCelestialStore.getState().bumpStructure();
            }, LONG_PRESS_MS);
            drag.current = d;
            celestialEngine.pinBody(b.id);
            onDragStart();
          }}
          onPointerMove={(e) => {
            const d = drag.current;
            if (!d || d.pointerId !== e.pointerId) return;
            const w = toWorld(e.clientX, e.clientY);
            celestialEngine.moveBody(d.id, w.x, w.y);
          }}
          onPointerUp={endDrag}
          onPointerCancel={endDrag}
          onDoubleClick={(e) => {
            e.stopPropagation();
            const body = celestialEngine.getBody(b.id);
            if (body) onFocus(body);
          }}
        >
          <div className="tvo-cel-orb">
            <span className="tvo-cel-label">{b.label}</span>
          </div>
        </div>
      ))}
    </div>
  );
}
