// Dragging a log entry: a ghost follows the pointer from 8 px on, and a drop on the canvas hands the
// entry to the graph store; the click that ends a drag is swallowed.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useGraphStore } from "./graphStore";
import { CANVAS_SELECTOR, CLICK_SWALLOW_MS, hasDragStarted } from "./LogSidebarModel";
import type { LogEntry } from "../model/types";

interface Drag {
  entry: LogEntry;
  x: number;
  y: number;
  started: boolean;
}

export interface LogGhost {
  text: string;
  x: number;
  y: number;
}

export interface LogDrag {
  ghost: LogGhost | null;
  onPointerDown: (entry: LogEntry, event: ReactPointerEvent<HTMLElement>) => void;
  /** True while a click belongs to the drag that just ended. */
  swallowsClick: () => boolean;
}

export function useLogDrag(): LogDrag {
  const [ghost, setGhost] = useState<LogGhost | null>(null);
  const drag = useRef<Drag | null>(null);
  const swallowClicksUntil = useRef(0);
  const dragCleanup = useRef<(() => void) | null>(null);
  useEffect(() => () => dragCleanup.current?.(), []);

  const onPointerDown = useCallback((entry: LogEntry, event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    dragCleanup.current?.();
    drag.current = { entry, x: event.clientX, y: event.clientY, started: false };
    const body = document.body;
    const cursorBefore = body.style.cursor;

    const move = (e: PointerEvent) => {
      const d = drag.current;
      if (!d) return;
      if (!d.started && !hasDragStarted(e.clientX - d.x, e.clientY - d.y)) return;
      if (!d.started) {
        d.started = true;
        body.style.cursor = "grabbing";
      }
      setGhost({ text: d.entry.text, x: e.clientX, y: e.clientY });
    };
    const end = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      dragCleanup.current = null;
      const d = drag.current;
      drag.current = null;
      if (d?.started) {
        body.style.cursor = cursorBefore;
        setGhost(null);
      }
      return d;
    };
    const up = (e: PointerEvent) => {
      const d = end();
      if (!d?.started) return;
      swallowClicksUntil.current = performance.now() + CLICK_SWALLOW_MS;
      const target = document.elementFromPoint?.(e.clientX, e.clientY);
      if (!target?.closest(CANVAS_SELECTOR)) return;
      useGraphStore.getState().dropLogEntry({ text: d.entry.text, trigger: d.entry.trigger, clientX: e.clientX, clientY: e.clientY });
    };
    const cancel = () => void end();
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    dragCleanup.current = cancel;
  }, []);

  const swallowsClick = useCallback(() => performance.now() < swallowClicksUntil.current, []);
  return { ghost, onPointerDown, swallowsClick };
}
