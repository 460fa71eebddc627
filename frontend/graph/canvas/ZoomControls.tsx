import { useReactFlow, useViewportStore } from "@xyflow/react";

/** The zoom pill at the bottom right; its moves never end follow mode. */
export function ZoomControls({ markProgrammatic }: { markProgrammatic: (ms: number) => void }) {
  const flow = useReactFlow();
  // The zoom alone: a pan does not redraw the pill.
  const zoom = useViewportStore((s) => s.transform[2]);
  return (
    <div className="tvo-zoom tvo-glass" data-no-drag>
      <button
        type="button"
        title="ズームイン"
        onClick={() => {
          markProgrammatic(350);
          void flow.zoomIn({ duration: 200 });
        }}
      >
        +
      </button>
      <button
        type="button"
        className="tvo-zoom-value"
        title="ズーム 100% に戻す"
        onClick={() => {
          markProgrammatic(350);
          const v = flow.getViewport();
          void flow.setViewport({ x: v.x, y: v.y, zoom: 1 }, { duration: 200 });
        }}
      >
        {Math.round(100 * zoom)}%
      </button>
      <button
        type="button"
        title="ズームアウト"
        onClick={() => {
          markProgrammatic(350);
          void flow.zoomOut({ duration: 200 });
        }}
      >
        −
      </button>
    </div>
  );
}
