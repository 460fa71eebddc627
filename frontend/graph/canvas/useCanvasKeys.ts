// Keys of the canvas: N adds a node, M shows or hides the minimap, Ctrl+A selects the nodes.
import { useEffect, type RefObject } from "react";
import type { GraphNode } from "../../model/types";
import { selectNodesOnly } from "./canvasActions";
import { isTypingTarget } from "./isTypingTarget";

export function useCanvasKeys(drawnNodes: RefObject<GraphNode[]>, addNode: () => void, toggleMinimap: () => void): void {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.altKey || e.isComposing || isTypingTarget(e.target)) return;
      if ((e.metaKey || e.ctrlKey) && !e.shiftKey && (e.key === "a" || e.key === "A")) {
        e.preventDefault();
        selectNodesOnly(drawnNodes.current);
        return;
      }
      if (e.metaKey || e.ctrlKey) return;
      if (e.key === "n") {
        e.preventDefault();
        addNode();
      } else if (e.key === "m" || e.key === "M") {
        e.preventDefault();
        toggleMinimap();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [drawnNodes, addNode, toggleMinimap]);
}
