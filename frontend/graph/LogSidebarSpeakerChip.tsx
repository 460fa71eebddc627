// The speaker dot before a log entry: the speaker of its first node that has one.
import { useBoardStore } from "./boardStore";
import { speakerColor, speakersOf } from "./boards";
import { useGraphStore } from "./graphStore";
import { speakerOfNodes } from "./LogSidebarModel";

export function SpeakerChip({ nodeIds }: { nodeIds: readonly string[] }) {
  const speakerId = useGraphStore((s) => (nodeIds.length === 0 ? null : speakerOfNodes(s.nodes, nodeIds)));
  const snapshot = useBoardStore((s) => s.snapshots[s.activeBoardId]);
  if (!speakerId) return null;
  const speakers = speakersOf(snapshot);
  const label = speakers.find((sp) => sp.id === speakerId)?.label ?? speakerId;
  return (
    <span className="tvo-logs-speaker" title={label} style={{ background: speakerColor(speakers, speakerId) }} />
  );
}
