// Grid or list, kept in local storage; other stored values mean grid.
import { useState } from "react";

export const HOME_VIEW_KEY = "tessivo_home_view";
export type ViewMode = "grid" | "list";

function readViewMode(): ViewMode {
  try {
    return localStorage.getItem(HOME_VIEW_KEY) === "list" ? "list" : "grid";
  } catch {
    return "grid";
  }
}

export function useViewMode(): [ViewMode, () => void] {
  const [mode, setMode] = useState(readViewMode);
  const toggle = () => {
    const next = mode === "grid" ? "list" : "grid";
    setMode(next);
    try {
      localStorage.setItem(HOME_VIEW_KEY, next);
    } catch {
      // The choice lasts for this run only.
    }
  };
  return [mode, toggle];
}
