import { useRef, useState, type ReactNode } from "react";
import { IconPanelShow } from "../../ui/icons";

export const SIDEBAR_MIN = 240;
export const SIDEBAR_MAX = 520;

/** The log panel beside the canvas, 240 to 520 px wide, dragged by its right edge. */
export function SidebarLayout({
  open,
  onOpen,
  sidebar,
  children,
}: {
  open: boolean;
  onOpen: () => void;
  sidebar: ReactNode;
  children: ReactNode;
}) {
  const [width, setWidth] = useState(320);
  const drag = useRef<{ x: number; w: number } | null>(null);
  return (
    <div className="tvo-sidebar-layout">
      {open && (
        <aside className="tvo-sidebar" style={{ width }}>
          {sidebar}
          <div
            className="tvo-sidebar-handle"
            role="separator"
            aria-orientation="vertical"
            onPointerDown={(e) => {
              drag.current = { x: e.clientX, w: width };
              (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
            }}
            onPointerMove={(e) => {
              const d = drag.current;
              if (!d) return;
              setWidth(Math.min(SIDEBAR_MAX, Math.max(SIDEBAR_MIN, d.w + e.clientX - d.x)));
            }}
            onPointerUp={() => (drag.current = null)}
            onPointerCancel={() => (drag.current = null)}
          />
        </aside>
      )}
      <div className="tvo-sidebar-main">
        {!open && (
          <button type="button" className="tvo-log-pill tvo-glass" aria-label="サイドバーを開く" data-covers-canvas onClick={onOpen}>
            <IconPanelShow size={14} />
            ログ
          </button>
        )}
        {children}
      </div>
    </div>
  );
}
