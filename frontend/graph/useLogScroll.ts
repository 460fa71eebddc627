// The log list's scrolling: a long log draws only the entries near the view, the list follows its end
// until the user scrolls away, and the active entry is scrolled into view.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import { isEntryActive, NEAR_BOTTOM_PX } from "./LogSidebarModel";
import { LOG_ROW_ESTIMATE_PX, LOG_WINDOW_ABOVE, logRowSpan, logWindow } from "./logWindow";
import type { LogEntry } from "../model/types";

export interface LogScroll {
  listRef: RefObject<HTMLDivElement | null>;
  endRef: RefObject<HTMLDivElement | null>;
  windowed: boolean;
  range: { start: number; end: number; before: number; after: number };
  setElement: (id: string, el: HTMLElement | null) => void;
  onScroll: () => void;
}

/** Heights drawn entries report, for the window's arithmetic. */
function useMeasuredHeights() {
  const measured = useRef(new Map<string, number>());
  const [measureVersion, setMeasureVersion] = useState(0);
  const observer = useRef<ResizeObserver | null>(null);
  const observedIds = useRef(new WeakMap<Element, string>());
  if (observer.current === null && typeof ResizeObserver !== "undefined") {
    observer.current = new ResizeObserver((records) => {
      let changed = false;
      for (const r of records) {
        const id = observedIds.current.get(r.target);
        const height = (r.target as HTMLElement).offsetHeight;
        if (id === undefined || height === 0 || measured.current.get(id) === height) continue;
        measured.current.set(id, height);
        changed = true;
      }
      if (changed) setMeasureVersion((v) => v + 1);
    });
  }
  useEffect(() => () => observer.current?.disconnect(), []);
  return { measured, measureVersion, observer, observedIds };
}

/** Scrolls the active entry into view while the list follows its end. */
function useActiveEntryScroll(
  activeId: string | null,
  entries: LogEntry[],
  listRef: RefObject<HTMLDivElement | null>,
  nearBottom: RefObject<boolean>,
  elements: RefObject<Map<string, HTMLElement>>,
  heights: number[],
) {
  const latest = useRef({ entries, heights });
  useLayoutEffect(() => {
    latest.current = { entries, heights };
  });
  useEffect(() => {
    if (!activeId || !nearBottom.current) return;
    const list = latest.current.entries;
    const index = list.findIndex((e) => isEntryActive(e, activeId));
    if (index < 0) return;
    const drawn = elements.current.get(list[index].id);
    if (drawn) {
      drawn.scrollIntoView?.({ behavior: "smooth", block: "nearest" });
      return;
    }
    const el = listRef.current;
    if (!el) return;
    const span = logRowSpan(latest.current.heights, index);
    // The list has no top padding: an entry's offset is its place in the scroll.
    const top = span.top;
    if (top < el.scrollTop) el.scrollTo?.({ top, behavior: "smooth" });
    else if (top + span.height > el.scrollTop + el.clientHeight) {
      el.scrollTo?.({ top: top + span.height - el.clientHeight, behavior: "smooth" });
    }
  }, [activeId, listRef, nearBottom, elements]);
}

export function useLogScroll(entries: LogEntry[], interimText: string, activeId: string | null): LogScroll {
  const listRef = useRef<HTMLDivElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const nearBottom = useRef(true);
  /** A scroll to the end we started: where it began (then where it is) and where it goes. */
  const follow = useRef<{ last: number; to: number } | null>(null);
  const elements = useRef(new Map<string, HTMLElement>());
  const windowed = entries.length > LOG_WINDOW_ABOVE;
  const { measured, measureVersion, observer, observedIds } = useMeasuredHeights();
  // Until the user scrolls away, the list follows its end.
  const [view, setView] = useState({ top: 0, height: 0, atEnd: true });

  const heights = useMemo(
    () => (windowed ? entries.map((e) => measured.current.get(e.id) ?? LOG_ROW_ESTIMATE_PX) : []),
    // A new measurement changes the heights.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [windowed, entries, measureVersion],
  );
  const range = windowed ? logWindow(heights, view.atEnd ? Infinity : view.top, view.height) : { start: 0, end: entries.length, before: 0, after: 0 };

  const setElement = useCallback(
    (id: string, el: HTMLElement | null) => {
      const prior = elements.current.get(id);
      if (prior && prior !== el) observer.current?.unobserve(prior);
      if (el) {
        elements.current.set(id, el);
        observedIds.current.set(el, id);
        observer.current?.observe(el);
      } else elements.current.delete(id);
    },
    [observer, observedIds],
  );

  const readView = useCallback(() => {
    const el = listRef.current;
    if (!el) return;
    const top = el.scrollTop;
    const atEnd = el.scrollHeight - top - el.clientHeight <= NEAR_BOTTOM_PX;
    // Our own smooth scroll to the end passes through places short of it, further than the
    // margin when several rows came at once; only a move elsewhere is the user's.
    const f = follow.current;
    const ours = f !== null && top >= f.last - 1 && top <= f.to + 1;
    if (f && ours) f.last = top;
    if (atEnd || !ours) follow.current = null;
    nearBottom.current = atEnd || ours;
    const next = { top: el.scrollTop, height: el.clientHeight, atEnd: nearBottom.current };
    setView((v) => (v.top === next.top && v.height === next.height && v.atEnd === next.atEnd ? v : next));
  }, []);
  useEffect(() => {
    const el = listRef.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(() => readView());
    ro.observe(el);
    return () => ro.disconnect();
  }, [readView]);

  useEffect(() => {
    if (!nearBottom.current) return;
    const el = listRef.current;
    if (el) follow.current = { last: el.scrollTop, to: el.scrollHeight - el.clientHeight };
    endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [entries.length, interimText]);

  // Measured heights move the end; a list that was at its end stays there.
  useLayoutEffect(() => {
    const el = listRef.current;
    if (!windowed || !el || !nearBottom.current) return;
    if (el.scrollHeight - el.scrollTop - el.clientHeight > 1) el.scrollTop = el.scrollHeight;
  }, [windowed, measureVersion]);

  useActiveEntryScroll(activeId, entries, listRef, nearBottom, elements, heights);

  return { listRef, endRef, windowed, range, setElement, onScroll: readView };
}
