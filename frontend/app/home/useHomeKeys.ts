// Ctrl+K finds a board; Escape empties the search, else drops the selection.
import { useEffect, useRef, type RefObject } from "react";

export function useHomeKeys(searchRef: RefObject<HTMLInputElement | null>, clearQuery: () => void, clearSelection: (() => void) | null) {
  const latest = useRef({ clearQuery, clearSelection });
  latest.current = { clearQuery, clearSelection };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.metaKey || e.ctrlKey) && (e.key === "k" || e.key === "K")) {
        searchRef.current?.focus();
        searchRef.current?.select();
        return;
      }
      if (e.key !== "Escape") return;
      if (document.activeElement === searchRef.current) {
        latest.current.clearQuery();
        searchRef.current?.blur();
      } else latest.current.clearSelection?.();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [searchRef]);
}
