// The celestial board's view: the universe drawn in layers under a camera the user
// zooms, pans, fits and focuses; the engine runs on in the frame loop.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { readSetting, writeSetting } from "../../settings/settingsStore";
import { focusCamera, screenToWorld, type Point, type SunMove } from "../camera";
import { celestialEngine, useCelestialStore } from "../celestial";
import { BigBangLayer } from "./BigBang";
import { BodyLayer } from "./BodyLayer";
import type { RecordingPhase } from "../../session/recording/types";
import { CelestialControls } from "./CelestialControls";
import { CelestialLogPanel } from "./CelestialLogPanel";
import { CelestialMinimap } from "./CelestialMinimap";
import { CelestialTutorial, TUTORIAL_DONE_KEY } from "./CelestialTutorial";
import { FrameContext, type FrameHandler } from "./frame";
import { OrbitTrails } from "./OrbitTrails";
import { Starfield } from "./Starfield";
import { useCelestialCamera } from "./useCelestialCamera";
import { useCelestialPan } from "./useCelestialPan";
import { useFrameLoop } from "./useFrameLoop";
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


function EmptySky() {
  return (
    <div className="tvo-cel-empty">
      <div className="tvo-cel-empty-icon" aria-hidden="true">
        🪐
      </div>
      <div className="tvo-cel-empty-title">録音を始めると、会話が軌道になります</div>
      <div className="tvo-cel-empty-hint">ドラッグでパン / スクロールでズーム</div>
    </div>
  );
}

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

  useFrameLoop(registry, sizeRef, sunMove);

  // eslint-disable-next-line react-hooks/exhaustive-deps
  const drawnBodies = useMemo(() => celestialEngine.getBodies().filter((b) => b.type === "planet" || b.type === "sun"), [structureVersion, resets]);

  const fit = useCelestialCamera(container, size, sizeRef, drawnBodies, structureVersion, interaction);

  const toWorld = useCallback((clientX: number, clientY: number): Point => {
    const r = container.current?.getBoundingClientRect();
    return screenToWorld(useCelestialStore.getState().camera, sizeRef.current, clientX - (r?.left ?? 0), clientY - (r?.top ?? 0));
  }, []);

  const { onPointerDown, onPointerMove, onPointerUp, onDoubleClick } = useCelestialPan(toWorld, interaction);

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
        {drawnBodies.length === 0 && !isRecording && <EmptySky />}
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
