// Tako on the graph board: its expression, its place and its bubble.
import { useEffect, useRef, useState } from "react";
import type { Announcement } from "../announcements";
import type { RecordingPhase } from "../../session/recording/types";
import { bubbleText, dockExpression } from "./mascotTexts";
import { TakoMascot } from "./TakoMascot";
import { useChatter, useShownAnnouncement } from "./useDockAnnouncement";
import "./dock.css";

export interface MascotDockProps {
  isEmpty: boolean;
  isRecording: boolean;
  hasStartedRecording: boolean;
  isCelebrating: boolean;
  recordingPhase: RecordingPhase;
  interimText: string;
  announcement?: Announcement | null;
}

export function MascotDock(p: MascotDockProps) {
  const expression = dockExpression(p.isCelebrating, p.recordingPhase, p.isRecording);
  const shown = useShownAnnouncement(p.announcement);
  const chatter = useChatter(p.isRecording, p.interimText);
  const bubble = bubbleText({
    announcement: shown,
    recording: p.isRecording,
    chatter,
    isEmpty: p.isEmpty,
    hasStartedRecording: p.hasStartedRecording,
  });

  // A change of expression dips the figure for one frame.
  const [dip, setDip] = useState(false);
  const last = useRef(expression);
  useEffect(() => {
    if (last.current === expression) return;
    last.current = expression;
    setDip(true);
    const f = requestAnimationFrame(() => setDip(false));
    return () => cancelAnimationFrame(f);
  }, [expression]);

  const scale = p.isCelebrating ? 1.12 : p.isRecording ? 1.04 : 1;
  const centred = p.isEmpty;
  const wraps = bubble?.kind === "announcement" && !!p.announcement?.multiline;
  const bubbleClass = [
    "tvo-dock-bubble",
    `tvo-dock-bubble-${bubble?.kind ?? "none"}`,
    p.isRecording && bubble?.kind !== "announcement" ? "tvo-dock-bubble-rec" : "",
    wraps ? "tvo-dock-bubble-wrap" : "",
  ].join(" ");
  const bubbleEl = bubble && (
    <div key={bubble.text} className={bubbleClass}>
      {p.isRecording && <span className="tvo-dock-rec-dot" />}
      <span>{bubble.text}</span>
    </div>
  );
  return (
    <div className={centred ? "tvo-dock tvo-dock-centre" : "tvo-dock tvo-dock-corner"} aria-hidden="true">
      {!centred && bubbleEl}
      <div className="tvo-dock-figure" style={{ transform: `scale(${scale})`, opacity: dip ? 0.4 : 1 }}>
        <TakoMascot expression={expression} size={centred ? 140 : 88} />
      </div>
      {centred && bubbleEl}
    </div>
  );
}

export default MascotDock;
