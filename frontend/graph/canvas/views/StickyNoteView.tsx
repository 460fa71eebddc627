import { useState } from "react";
import { openUrl } from "../../../platform/opener";
import { useGraphStore } from "../../graphStore";
import type { GraphNodeData } from "../../../model/types";
import { LabelField } from "./LabelField";
import { NodeHandles } from "./NodeHandles";
import { isWebAddress } from "./nodeLook";
import { useLabelEditor } from "./useLabelEditor";

/** A yellow knowledge note with its facts, source link and delete mark. */
// eslint-disable-next-line max-lines-per-function -- one memoised view per note, like the node view beside it
export function StickyNoteView({ id, data, selected }: { id: string; data: GraphNodeData; selected: boolean }) {
  const ed = useLabelEditor(id, data.label);
  const [expanded, setExpanded] = useState(false);
  const [thumbFailed, setThumbFailed] = useState(false);
  const facts = data.knowledgeFacts ?? [];
  const isKnowledge = data.kind === "knowledge";
  const source = isWebAddress(data.sourceUrl) ? data.sourceUrl : undefined;
  const thumb = isWebAddress(data.thumbnailUrl) ? data.thumbnailUrl : undefined;

  return (
    <div
      className={"tvo-sticky" + (selected ? " selected" : "") + (ed.editing ? " editing" : "")}
      onDoubleClick={(e) => {
        e.stopPropagation();
        ed.open();
      }}
    >
      <NodeHandles />
      {thumb && !thumbFailed && (
        <img className="tvo-sticky-thumb" src={thumb} alt="" draggable={false} onError={() => setThumbFailed(true)} />
      )}
      {ed.editing ? (
        <LabelField
          className="tvo-sticky-field"
          value={ed.text}
          onChange={ed.setText}
          onBlur={ed.commit}
          onKeyDown={ed.onKeyDown}
          fieldRef={ed.fieldRef}
          rows={4}
          autoGrow={false}
        />
      ) : (
        <div className="tvo-sticky-label">{data.label}</div>
      )}
      {isKnowledge && expanded && facts.length > 0 && (
        <ul className="tvo-sticky-facts">
          {facts.map((f, i) => (
            <li key={i}>{f}</li>
          ))}
        </ul>
      )}
      {isKnowledge && (
        <div className="tvo-sticky-footer">
          <div className="tvo-sticky-links">
            {source && (
              <a
                href={source}
                className="nodrag"
                onClick={(e) => {
                  e.preventDefault();
                  e.stopPropagation();
                  openUrl(source).catch(() => {});
                }}
              >
                出典 ↗
              </a>
            )}
            {facts.length > 0 && (
              <button
                type="button"
                className="nodrag"
                title={expanded ? "簡潔に" : "もっと詳しく"}
                onClick={(e) => {
                  e.stopPropagation();
                  setExpanded((v) => !v);
                }}
              >
                {expanded ? "▲ 閉じる" : "▼ 詳細"}
              </button>
            )}
          </div>
          <button
            type="button"
            className="nodrag tvo-sticky-delete"
            title="付箋を削除"
            onClick={(e) => {
              e.stopPropagation();
              useGraphStore.getState().deleteNodes([id]);
            }}
          >
            ×
          </button>
        </div>
      )}
    </div>
  );
}
