// The toolbar over a selection: colour, size or dash, and for one node the two knowledge actions.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useOnSelectionChange, useReactFlow } from "@xyflow/react";
import { useGraphStore } from "./graphStore";
import { addKnowledgeNote, addKnowledgeTree, type KnowledgeOutcome } from "./knowledgeActions";
import { isEdgeDashed, selectionAnchor, sizeIsLarge, styleForEdgeOption, swatchChoice, TRIGGER_OPTIONS } from "./nodeToolbarModel";
import type { GraphEdge, GraphNode } from "../model/types";
import "./NodeToolbar.css";

export interface NodeToolbarProps {
  selectedNodeIds: string[];
  selectedEdgeIds: string[];
}

type Busy = { note: boolean; tree: boolean };
type TriggerChoice = (typeof TRIGGER_OPTIONS)[number]["id"];
type GraphStore = ReturnType<typeof useGraphStore.getState>;

interface KnowledgeRuns {
  busy: Busy;
  error: string | null;
  run: (which: keyof Busy, nodeId: string, action: (id: string) => Promise<KnowledgeOutcome | null>) => void;
}

/** The two knowledge lookups of one node, one at a time each, with their error shown for 3 s. */
function useKnowledgeRuns(): KnowledgeRuns {
  const [busy, setBusy] = useState<Busy>({ note: false, tree: false });
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);
  useEffect(() => () => void (alive.current = false), []);
  useEffect(() => {
    if (!error) return;
    const t = setTimeout(() => setError(null), 3000);
    return () => clearTimeout(t);
  }, [error]);
  const run: KnowledgeRuns["run"] = (which, nodeId, action) => {
    if (busy[which]) return;
    setError(null);
    setBusy((b) => ({ ...b, [which]: true }));
    void action(nodeId).then((outcome) => {
      if (!alive.current) return;
      setBusy((b) => ({ ...b, [which]: false }));
      if (outcome && !outcome.ok) setError(outcome.error);
    });
  };
  return { busy, error, run };
}

function Swatches({ marked, onPick }: { marked: string | null | undefined; onPick: (id: TriggerChoice) => void }) {
  return TRIGGER_OPTIONS.map((o) => (
    <button
      key={String(o.id)}
      type="button"
      className={marked === o.id ? "tvo-tb-swatch tvo-tb-swatch-on" : "tvo-tb-swatch"}
      title={o.label}
      aria-label={o.label}
      style={{ background: o.color }}
      onClick={() => onPick(o.id)}
    />
  ));
}

function KnowledgeButtons({ nodeId, runs }: { nodeId: string; runs: KnowledgeRuns }) {
  const { busy, error, run } = runs;
  return (
    <>
      <span className="tvo-tb-sep" />
      <button
        type="button"
        className="tvo-tb-btn"
        disabled={busy.note}
        title={busy.note ? "調査中…" : "付箋として調べる（定義 1 行をポストイットに）"}
        onClick={() => run("note", nodeId, addKnowledgeNote)}
      >
        {busy.note ? "⟳" : "📌"}
      </button>
      <button
        type="button"
        className="tvo-tb-btn"
        disabled={busy.tree}
        title={busy.tree ? "調査中…" : "Web で調べてノード化（Wikipedia + AI）"}
        onClick={() => run("tree", nodeId, addKnowledgeTree)}
      >
        {busy.tree ? "⟳" : "🌐"}
      </button>
      {error && <span className="tvo-tb-error">{error}</span>}
    </>
  );
}

function NodeTools({ selNodes, store, runs }: { selNodes: GraphNode[]; store: GraphStore; runs: KnowledgeRuns }) {
  const large = sizeIsLarge(selNodes[0]);
  return (
    <>
      <Swatches marked={swatchChoice(selNodes[0])} onPick={(id) => selNodes.forEach((n) => store.updateNodeAccent(n.id, id))} />
      <span className="tvo-tb-sep" />
      <button
        type="button"
        className="tvo-tb-btn"
        title={large ? "通常サイズに戻す" : "大きくする"}
        onClick={() => selNodes.forEach((n) => store.updateNodeSize(n.id, !large))}
      >
        {large ? "A" : "a"}
      </button>
      {selNodes.length === 1 && <KnowledgeButtons nodeId={selNodes[0].id} runs={runs} />}
    </>
  );
}

function EdgeTools({ selEdges, store }: { selEdges: GraphEdge[]; store: GraphStore }) {
  const dashed = isEdgeDashed(selEdges[0]);
  return (
    <>
      <Swatches marked={undefined} onPick={(id) => selEdges.forEach((e) => store.updateEdgeStyle(e.id, styleForEdgeOption(id)))} />
      <span className="tvo-tb-sep" />
      <button
        type="button"
        className="tvo-tb-btn"
        title={dashed ? "実線にする" : "破線にする"}
        onClick={() => selEdges.forEach((e) => store.updateEdgeStyle(e.id, { ...e.style, strokeDasharray: dashed ? "none" : "5 4" }))}
      >
        {dashed ? "─" : "╌"}
      </button>
    </>
  );
}

export function NodeToolbar({ selectedNodeIds, selectedEdgeIds }: NodeToolbarProps) {
  const nodes = useGraphStore((s) => s.nodes);
  const edges = useGraphStore((s) => s.edges);
  const flow = useReactFlow();
  const runs = useKnowledgeRuns();

  const selNodes = nodes.filter((n) => selectedNodeIds.includes(n.id) && !n.data.isLive && n.id !== "live-node");
  const selEdges = edges.filter((e) => selectedEdgeIds.includes(e.id));
  const anchor = selectionAnchor(selNodes, selectedNodeIds.length > 0 ? [] : selEdges, nodes);
  if (!anchor) return null;
  const screen = flow.flowToScreenPosition({ x: anchor.x, y: anchor.y });
  const store = useGraphStore.getState();

  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return createPortal(
    <div
      className="tvo-node-toolbar nodrag nopan"
      role="toolbar"
      style={{ left: screen.x, top: screen.y - anchor.gap }}
      onPointerDown={stop}
      onMouseDown={stop}
      onClick={stop}
      onDoubleClick={stop}
    >
      {selNodes.length > 0 ? <NodeTools selNodes={selNodes} store={store} runs={runs} /> : <EdgeTools selEdges={selEdges} store={store} />}
    </div>,
    document.body,
  );
}

/** Mounted inside the canvas: follows the canvas's own selection. */
export function SelectionToolbar() {
  const [sel, setSel] = useState<NodeToolbarProps>({ selectedNodeIds: [], selectedEdgeIds: [] });
  useOnSelectionChange({
    onChange: ({ nodes, edges }) => setSel({ selectedNodeIds: nodes.map((n) => n.id), selectedEdgeIds: edges.map((e) => e.id) }),
  });
  if (sel.selectedNodeIds.length === 0 && sel.selectedEdgeIds.length === 0) return null;
  return <NodeToolbar {...sel} />;
}

export default SelectionToolbar;
