// What floats over the canvas, in the container's pixels: its own minimap and toolbars (drawn
// a frame after the board, so their places are known in advance) and any element of the page
// that marks itself with `data-covers-canvas` (the log panel's pill, a notice).
import { uncoveredBox, type Box } from "./visibleArea";

export const COVERS_CANVAS_ATTR = "data-covers-canvas";

const MINIMAP = { width: 180, height: 130, margin: 16 };
/** The bottom toolbar: centred, 26 px above the bottom; its width changes with the phase. */
const TOOLBAR = { width: 320, height: 48, bottom: 26 };
/** The zoom pill at the bottom right. */
const ZOOM = { width: 40, height: 112, right: 16, bottom: 28 };

function measured(container: HTMLElement, el: Element | null): Box | null {
  if (!el) return null;
  const c = container.getBoundingClientRect();
  const r = el.getBoundingClientRect();
  return r.width > 0 && r.height > 0 ? { x: r.left - c.left, y: r.top - c.top, width: r.width, height: r.height } : null;
}

/** The boxes over the canvas of `container` (width × height px). */
export function canvasCovers(container: HTMLElement, width: number, height: number, minimapShown: boolean): Box[] {
  const covers: Box[] = [];
  if (minimapShown) covers.push({ x: width - MINIMAP.margin - MINIMAP.width, y: MINIMAP.margin, width: MINIMAP.width, height: MINIMAP.height });
  covers.push(
    measured(container, container.querySelector(".tvo-toolbar")) ?? {
      x: (width - TOOLBAR.width) / 2,
      y: height - TOOLBAR.bottom - TOOLBAR.height,
      width: TOOLBAR.width,
      height: TOOLBAR.height,
    },
  );
  covers.push(
    measured(container, container.querySelector(".tvo-zoom")) ?? {
      x: width - ZOOM.right - ZOOM.width,
      y: height - ZOOM.bottom - ZOOM.height,
      width: ZOOM.width,
      height: ZOOM.height,
    },
  );
  for (const el of document.querySelectorAll(`[${COVERS_CANVAS_ATTR}]`)) {
    const b = measured(container, el);
    if (b) covers.push(b);
  }
  return covers;
}

/** The part of the canvas nothing covers, in the container's pixels; null before it has a size. */
export function visibleAreaOf(container: HTMLElement | null, minimapShown: boolean): Box | null {
  if (!container) return null;
  const width = container.clientWidth;
  const height = container.clientHeight;
  if (width <= 0 || height <= 0) return null;
  return uncoveredBox({ x: 0, y: 0, width, height }, canvasCovers(container, width, height, minimapShown));
}
