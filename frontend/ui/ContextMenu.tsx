import { useLayoutEffect, useRef, useState, useEffect } from "react";
import { createPortal } from "react-dom";
import { MenuRows } from "./MenuRows";
import { clampToWindow, type MenuItem } from "./menuTypes";

export interface ContextMenuProps {
  x: number;
  y: number;
  items: MenuItem[];
  onClose: () => void;
  width?: number;
}

/** A menu at the pointer, kept inside the window, closed by an outside press or Escape. */
export function ContextMenu({ x, y, items, onClose, width = 220 }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ x: number; y: number } | null>(null);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    setPos(clampToWindow(x, y, r.width || width, r.height, window.innerWidth, window.innerHeight));
  }, [x, y, width]);

  useEffect(() => {
    const onDown = (e: PointerEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [onClose]);

  return createPortal(
    <div
      ref={ref}
      role="menu"
      aria-orientation="vertical"
      className="tvo-context-menu tvo-glass"
      data-no-drag
      style={{
        left: pos?.x ?? x,
        top: pos?.y ?? y,
        width,
        visibility: pos ? "visible" : "hidden",
      }}
      onContextMenu={(e) => e.preventDefault()}
    >
      <MenuRows items={items} onChosen={onClose} />
    </div>,
    document.body,
  );
}
