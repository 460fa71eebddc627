import type { BoardPreview } from "../workspace/previews";

/** The card's preview of a board's content. */
export function BoardPreviewText({ kind, preview }: { kind: string; preview: BoardPreview | undefined }) {
  if (!preview) return <div className="tvo-preview dim">まだ何も話してないみたい</div>;
  if (kind === "transcript")
    return preview.transcriptPreview ? (
      <div className="tvo-preview clamp3">{preview.transcriptPreview}</div>
    ) : (
      <div className="tvo-preview dim">議事録は空</div>
    );
  if (preview.topLabels.length === 0 && preview.nodeCount === 0) return <div className="tvo-preview dim">まだノードが無い</div>;
  return (
    <div className="tvo-preview">
      <div className="tvo-preview-count">{preview.nodeCount} ノード</div>
      {preview.topLabels.slice(0, 3).map((l, i) => (
        <div key={i} className="tvo-preview-label">
          <span className="tvo-preview-dot" />
          {l}
        </div>
      ))}
    </div>
  );
}

/** The list row's one-line preview. */
export function listPreviewText(kind: string, preview: BoardPreview | undefined): { text: string; dim: boolean } {
  if (kind === "transcript" && preview?.transcriptPreview) return { text: preview.transcriptPreview, dim: false };
  if (preview && preview.nodeCount > 0) {
    const labels = preview.topLabels.slice(0, 3);
    return { text: [`${preview.nodeCount} ノード`, ...labels].join(" · "), dim: false };
  }
  return { text: "まだ空", dim: true };
}
