import type { ReactNode } from "react";

/** One row of a context or dropdown menu. */
export type MenuItem =
  | {
      label: string;
      icon?: ReactNode;
      onClick: () => void;
      disabled?: boolean;
      danger?: boolean;
    }
  | { separator: true }
  | { hint: string };

export function isSeparator(item: MenuItem): item is { separator: true } {
  return "separator" in item;
}
export function isHint(item: MenuItem): item is { hint: string } {
  return "hint" in item;
}

/** Keeps a box of the given size inside the window with an 8 px margin. */
export function clampToWindow(
  x: number,
  y: number,
  width: number,
  height: number,
  winWidth: number,
  winHeight: number,
): { x: number; y: number } {
  const m = 8;
  return {
    x: x + width > winWidth - m ? Math.max(m, winWidth - width - m) : x,
    y: y + height > winHeight - m ? Math.max(m, winHeight - height - m) : y,
  };
}
