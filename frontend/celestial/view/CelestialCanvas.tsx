// The celestial board's view: the universe drawn in layers under a camera the user
// zooms, pans, fits and focuses; the engine runs on in the frame loop.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { readSetting, writeSetting } from "../../settings/settingsStore";
import { fitCamera, focusCamera, followCamera, screenToWorld, wheelZoom, type Point, type SunMove, sunMovePosition } from "../camera";
import { celestialEngine, useCelestialStore } from "../celestial";
import { BigBangLayer } from "./BigBang";
import { BodyLayer } from "./BodyLayer";
import type { RecordingPhase } from "../../session/types";
import { CelestialControls } from "./CelestialControls";
import { CelestialLogPanel } from "./CelestialLogPanel";
import { CelestialMinimap } from "./CelestialMinimap";
import { CelestialTutorial, TUTORIAL_DONE_KEY } from "./CelestialTutorial";
import { FrameContext, type FrameHandler } from "./frame";
import { OrbitTrails } from "./OrbitTrails";
import { Starfield } from "./Starfield";
import { useInteraction } from "./useInteraction";
import { useViewSize } from "./useViewSize";
import { WormholeLayer } from "./WormholeLayer";
import "./celestial.css";

export interface CelestialCanvasProps {
  isRecording?: boolean;
  recordingPhase?: RecordingPhase;
  onStartRecord?: () => void;
  onStopRecord?: () => void;
}

const MAX_FRAME_MS = 33;
const NOT_PANNABLE = "[data-celestial-body], .tvo-cel-minimap, .tvo-cel-controls, .tvo-cel-log, .tvo-cel-tutorial, .tvo-cel-empty button";

export default function CelestialCanvas({ isRecording = false, recordingPhase = "idle", onStartRecord, onStopRecord }: CelestialCanvasProps) {
  const container = useRef<HTMLDivElement>(null);
  const size = useViewSize(container);
  const sizeRef = useRef(size);
  const registry = useMemo(() => new Set<FrameHandler>(), []);
  const interaction = useInteraction();
  const sunMove = useRef<SunMove | null>(null);
  const structureVersion = useCelestialStore((s) => s.structureVersion);
  const [resets, setResets] = useState(0);
  const [tutorial, setTutorial] = useState(() => readSetting(TUTORIAL_DONE_KEY) !== true);

  useEffect(() => {
    sizeRef.current = size;
  }, [size]);

  useEffect(
    () =>
      celestialEngine.subscribeCelestialEvents((e) => {
        if (e === "body_structure_changed") useCelestialStore.getState().bumpStructure();
        else if (e === "reset") setResets((n) => n + 1);
      }),
    [],
  );

  // The frame loop: step, glide a new sun, then every layer draws.
  useEffect(() => {
    let raf = 0;
    let last = performance.now();
    const dpr = () => Math.max(1, Math.min(3, window.devicePixelRatio || 1));
    const tick = (t: number) => {
      const dt = Math.min(MAX_FRAME_MS, Math.max(0, t - last));
      last = t;
      celestialEngine.stepSimulation(dt);
      const move = sunMove.current;
      if (move) {
        const { point, done } = sunMovePosition(move, t);
        celestialEngine.moveBody(move.bodyId, point.x, point.y);
        if (done) sunMove.current = null;
      }
      const frame = {
        now: t,
        camera: useCelestialStore.getState().camera,
        size: sizeRef.current,
        dpr: dpr(),
        bodies: celestialEngine.getBodies(),
        bodyOf: celestialEngine.getBody,
        lastSystemId: celestialEngine.getLastSystemId(),
      };
      for (const handler of registry) handler(frame);
      raf = requestAnimationFrame(tick);
    };
    raf = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(raf);
  }, [registry]);

  // eslint-disable-next-line react-hooks/exhaustive-deps
  const drawnBodies = useMemo(() => celestialEngine.getBodies().filter((b) => b.type === "planet" || b.type === "sun"), [structureVersion, resets]);

  const fit = useCallback(() => {
    useCelestialStore.getState().setCamera(fitCamera(celestialEngine.getBodies(), sizeRef.current));
  }, []);

  // The first fit, on the frame after planets or suns first appear.
  const fitted = useRef(false);
  useEffect(() => {
    if (fitted.current || drawnBodies.length === 0) return;
    fitted.current = true;
    requestAnimationFrame(fit);
  }, [drawnBodies, fit]);

  // Following the active system's sun.
  useEffect(() => {
    if (interaction.active()) return;
    const id = celestialEngine.getLastSystemId();
    const system = id ? celestialEngine.getSystem(id) : undefined;
    const sun = system?.sunId ? celestialEngine.getBody(system.sunId) : undefined;
    if (!sun || sun.type !== "sun") return;
    const s = useCelestialStore.getState();
    const next = followCamera(s.camera, sun, size);
    if (next) s.setCamera(next);
  }, [structureVersion, size, interaction]);

  // The wheel zooms; the page must not scroll.
  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const s = useCelestialStore.getState();
      s.setCamera(wheelZoom(s.camera, e.deltaY));
      interaction.touch();
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  }, [interaction]);

  const toWorld = useCallback((clientX: number, clientY: number): Point => {
    const r = container.current?.getBoundingClientRect();
    return screenToWorld(useCelestialStore.getState().camera, sizeRef.current, clientX - (r?.left ?? 0), clientY - (r?.top ?? 0));
  }, []);

  const pan = useRef<{ pointerId: number; x: number; y: number; camX: number; camY: number } | null>(null);
  const onPointerDown = (e: React.PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || (e.target as Element).closest?.(NOT_PANNABLE)) return;
    e.currentTarget.setPointerCapture?.(e.pointerId);
    const cam = useCelestialStore.getState().camera;
    pan.current = { pointerId: e.pointerId, x: e.clientX, y: e.clientY, camX: cam.x, camY: cam.y };
    interaction.begin();
  };
  const onPointerMove = (e: React.PointerEvent<HTMLDivElement>) => {
    const p = pan.current;
    if (!p || p.pointerId !== e.pointerId) return;
    const s = useCelestialStore.getState();
    s.setCamera({ x: p.camX + e.clientX - p.x, y: p.camY + e.clientY - p.y, zoom: s.camera.zoom });
  };
  const onPointerUp = (e: React.PointerEvent<HTMLDivElement>) => {
    if (!pan.current || pan.current.pointerId !== e.pointerId) return;
    pan.current = null;
    interaction.end();
  };
  // A double-click on a moon (drawn on the canvas) focuses it like a planet.
  const onDoubleClick = (e: React.MouseEvent<HTMLDivElement>) => {
    if ((e.target as Element).closest?.(NOT_PANNABLE)) return;
    const w = toWorld(e.clientX, e.clientY);
    let best: Point | null = null;
    let bestD = Infinity;
    for (const b of celestialEngine.getBodies()) {
      if (b.type !== "moon") continue;
      const d = Math.hypot(b.x - w.x, b.y - w.y);
      if (d <= b.radius + 6 && d < bestD) {
        best = b;
        bestD = d;
      }
    }
    if (best) useCelestialStore.getState().setCamera(focusCamera(best));
  };

  const closeTutorial = () => {
    setTutorial(false);
    void writeSetting(TUTORIAL_DONE_KEY, true);
  };

  return (
    <FrameContext.Provider value={registry}>
      <div
        ref={container}
        className="tvo-celestial"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onDoubleClick={onDoubleClick}
      >
        <Starfield />
        <OrbitTrails />
        <WormholeLayer />
        <BodyLayer
          bodies={drawnBodies}
          toWorld={toWorld}
          onDragStart={interaction.begin}
          onDragEnd={interaction.end}
          onSunDrop={(bodyId, systemId, from, to) => {
            sunMove.current = { bodyId, systemId, from, to, startedAt: performance.now() };
          }}
          onFocus={(b) => useCelestialStore.getState().setCamera(focusCamera(b))}
        />
        <BigBangLayer size={size} />
        {recordingPhase !== "idle" && <div className={`tvo-cel-glow ${recordingPhase}`} aria-hidden="true" />}
        {drawnBodies.length === 0 && !isRecording && (
          <div className="tvo-cel-empty">
            <div className="tvo-cel-empty-icon" aria-hidden="true">
              🪐
            </div>
            <div className="tvo-cel-empty-title">録音を始めると、会話が軌道になります</div>
            <div className="tvo-cel-empty-hint">ドラッグでパン / スクロールでズーム</div>
          </div>
        )}
        <CelestialMinimap />
        <CelestialLogPanel />
        <CelestialControls
          isRecording={isRecording}
          recordingPhase={recordingPhase}
          onStartRecord={onStartRecord}
          onStopRecord={onStopRecord}
          onFit={fit}
          onZoomed={interaction.touch}
        />
        {tutorial && <CelestialTutorial onClose={closeTutorial} />}
      </div>
    </FrameContext.Provider>
  );
}
