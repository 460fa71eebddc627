// Images pasted onto or dropped on the canvas become image nodes.
import { useCallback, useEffect, type RefObject } from "react";
import type { Node, ReactFlowInstance } from "@xyflow/react";
import { useGraphStore } from "../graphStore";
import { encodeImageFile } from "./imageEncode";
import { isTypingTarget } from "./isTypingTarget";

export interface ImageInput {
  onDragOver: (e: React.DragEvent) => void;
  onDrop: (e: React.DragEvent) => void;
}

export function useImageInput(flow: ReactFlowInstance<Node>, containerRef: RefObject<HTMLDivElement | null>): ImageInput {
  const addPastedImage = useCallback(
    async (file: File, clientX: number, clientY: number) => {
      const img = await encodeImageFile(file);
      if (!img) return;
      const p = flow.screenToFlowPosition({ x: clientX, y: clientY });
      const zoom = flow.getZoom();
      useGraphStore.getState().addImageNode({ x: p.x - img.width / 2 / zoom, y: p.y - img.height / 2 / zoom }, img.dataUrl);
    },
    [flow],
  );

  // A pasted image goes to the middle of the canvas.
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      if (isTypingTarget(e.target)) return;
      const items = e.clipboardData?.items;
      if (!items) return;
      for (const item of Array.from(items)) {
        if (item.kind === "file" && item.type.startsWith("image/")) {
          const file = item.getAsFile();
          if (!file) continue;
          e.preventDefault();
          const r = containerRef.current?.getBoundingClientRect();
          void addPastedImage(file, (r?.left ?? 0) + (r?.width ?? 0) / 2, (r?.top ?? 0) + (r?.height ?? 0) / 2);
          return;
        }
      }
    };
    window.addEventListener("paste", onPaste);
    return () => window.removeEventListener("paste", onPaste);
  }, [addPastedImage, containerRef]);

  const onDragOver = useCallback((e: React.DragEvent) => {
    const items = Array.from(e.dataTransfer?.items ?? []);
    if (items.some((i) => i.kind === "file" && i.type.startsWith("image/"))) {
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    }
  }, []);
  const onDrop = useCallback(
    (e: React.DragEvent) => {
      const file = Array.from(e.dataTransfer?.files ?? []).find((f) => f.type.startsWith("image/"));
      if (!file) return;
      e.preventDefault();
      void addPastedImage(file, e.clientX, e.clientY);
    },
    [addPastedImage],
  );
  return { onDragOver, onDrop };
}
