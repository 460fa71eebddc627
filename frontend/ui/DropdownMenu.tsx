import { useEffect, useRef, useState } from "react";
import { IconMore } from "./icons";
import { MenuRows } from "./MenuRows";
import type { MenuItem } from "./menuTypes";

export interface DropdownMenuProps {
  items: MenuItem[];
  buttonSize?: number;
  alignLeft?: boolean;
  label?: string;
}

/** A three-dot button that opens a panel of items under it. */
export function DropdownMenu({ items, buttonSize = 28, alignLeft = false, label = "メニュー" }: DropdownMenuProps) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [open]);

  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <div
      ref={ref}
      className="tvo-dropdown"
      data-no-drag
      onClick={stop}
      onDoubleClick={stop}
      onPointerDown={stop}
      onMouseDown={stop}
    >
      <button
        type="button"
        className={"tvo-dropdown-button" + (open ? " open" : "")}
        style={{ width: buttonSize, height: buttonSize }}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((v) => !v)}
      >
        <IconMore size={16} />
      </button>
      {open && (
        <div
          role="menu"
          className="tvo-dropdown-panel"
          style={{ top: buttonSize + 4, [alignLeft ? "left" : "right"]: 0 }}
        >
          <MenuRows items={items} onChosen={() => setOpen(false)} />
        </div>
      )}
    </div>
  );
}
