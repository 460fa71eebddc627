// The speaker dot before a log entry: the speaker of its first node that has one.
import { useBoardStore } from "../session/boardStore";
import { speakerColor, speakersOf } from "../model/boards";
import { useGraphStore } from "./graphStore";
import { speakerOfNodes } from "./LogSidebarModel";

export function SpeakerChip({ nodeIds }: { nodeIds: readonly string[] }) {
  const speakerId = useGraphStore((s) => (nodeIds.length === 0 ? null : speakerOfNodes(s.nodes, nodeIds)));
  // One text, so that a new snapshot of the board redraws no chip unless its look changed.
  const look = useBoardStore((s) => {
    if (!speakerId) return null;
    const speakers = speakersOf(s.snapshots[s.activeBoardId]);
    const label = speakers.find((sp) => sp.id === speakerId)?.label ?? speakerId;
    return `${speakerColor(speakers, speakerId)}\u0000${label}`;
  });
  if (!look) return null;
  const [color, label] = look.split("\u0000", 2);
  return <span className="tvo-logs-speaker" title={label} style={{ background: color }} />;
}
