// The meeting's log beside the canvas: entries coloured by trigger, linked both ways to their
// nodes, copied, taken off the board and put back, or dragged onto the canvas as new nodes.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useGraphStore } from "./graphStore";
import { LogEntryRow } from "./LogSidebarEntry";
import { CheckIcon, CloseIcon, CopyIcon, ImportIcon } from "./LogSidebarIcons";
import {
  CANVAS_SELECTOR,
  CLICK_SWALLOW_MS,
  collectTakeOff,
  COPY_ALL_FEEDBACK_MS,
  COPY_FEEDBACK_MS,
  copyAllText,
  entryHighlightId,
  hasDragStarted,
  isEntryActive,
  isEntryRemoved,
  LOG_DROP_EVENT,
  NEAR_BOTTOM_PX,
  putBack,
  slideInIds,
  type LogDropDetail,
} from "./LogSidebarModel";
import { LOG_ROW_ESTIMATE_PX, LOG_ROW_GAP_PX, LOG_WINDOW_ABOVE, logRowSpan, logWindow } from "./logWindow";
import type { BoardKind, GraphEdge, GraphNode, LogEntry } from "../model/types";
import "./LogSidebar.css";

export interface LogSidebarProps {
  entries: LogEntry[];
  interimText: string;
  activeId: string | null;
  onEntryHover: (id: string | null) => void;
  onEntryClick: (id: string) => void;
  onSidebarToggle: () => void;
  onImport?: () => void;
  importing?: boolean;
  /** Lines analysed so far while an import runs. */
  importProgress?: { done: number; total: number } | null;
  /** Each change clears the panel's take-off marks. */
  resetKey: number;
  boardKind?: BoardKind | string;
  boardId?: string;
}

interface Removal {
  key: number;
  /** Node ids this panel took off the board. */
  marks: ReadonlySet<string>;
  nodes: ReadonlyMap<string, GraphNode>;
  edges: ReadonlyMap<string, GraphEdge>;
}

interface Drag {
  entry: LogEntry;
  x: number;
  y: number;
  started: boolean;
}

async function writeClipboard(text: string): Promise<boolean> {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

const emptyRemoval = (key: number): Removal => ({ key, marks: new Set(), nodes: new Map(), edges: new Map() });

export function LogSidebar(props: LogSidebarProps) {
  const { entries, interimText, activeId, importing = false, resetKey } = props;
  const [removal, setRemoval] = useState<Removal>(() => emptyRemoval(resetKey));
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [copiedAll, setCopiedAll] = useState(false);
  const [ghost, setGhost] = useState<{ text: string; x: number; y: number } | null>(null);

  // A new reset key drops every mark and kept copy, before anything is drawn with them.
  let current = removal;
  if (removal.key !== resetKey) {
    current = emptyRemoval(resetKey);
    setRemoval(current);
  }

  const callbacks = useRef(props);
  useLayoutEffect(() => {
    callbacks.current = props;
  });

  const listRef = useRef<HTMLDivElement>(null);
  const endRef = useRef<HTMLDivElement>(null);
  const nearBottom = useRef(true);
  const elements = useRef(new Map<string, HTMLElement>());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const drag = useRef<Drag | null>(null);
  const swallowClicksUntil = useRef(0);
  const dragCleanup = useRef<(() => void) | null>(null);

  const later = useCallback((fn: () => void, ms: number) => {
    const t = setTimeout(() => {
      timers.current.delete(t);
      fn();
    }, ms);
    timers.current.add(t);
    return t;
  }, []);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach(clearTimeout);
      pending.clear();
      dragCleanup.current?.();
    };
  }, []);

  // Only entries added while the panel shows the list slide in, and only the last few of a
  // change: thousands of animated rows at once stall the window and hold a layer each.
  const shownIds = useRef<Set<string> | null>(null);
  const sliding = useRef(new Set<string>());
  const shownFor = useRef(entries);
  if (shownFor.current !== entries) {
    for (const id of slideInIds(shownIds.current, entries)) sliding.current.add(id);
    shownFor.current = entries;
  }
  useEffect(() => {
    shownIds.current = new Set(entries.map((e) => e.id));
  }, [entries]);

  // A long log draws only the entries near the view; drawn entries report their heights.
  const windowed = entries.length > LOG_WINDOW_ABOVE;
  const measured = useRef(new Map<string, number>());
  const [measureVersion, setMeasureVersion] = useState(0);
  // Until the user scrolls away, the list follows its end.
  const [view, setView] = useState({ top: 0, height: 0, atEnd: true });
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

  const heights = useMemo(
    () => (windowed ? entries.map((e) => measured.current.get(e.id) ?? LOG_ROW_ESTIMATE_PX) : []),
    // A new measurement changes the heights.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [windowed, entries, measureVersion],
  );
  const range = windowed ? logWindow(heights, view.atEnd ? Infinity : view.top, view.height) : { start: 0, end: entries.length, before: 0, after: 0 };
  const heightsRef = useRef(heights);
  useLayoutEffect(() => {
    heightsRef.current = heights;
  });

  const setElement = useCallback((id: string, el: HTMLElement | null) => {
    const prior = elements.current.get(id);
    if (prior && prior !== el) observer.current?.unobserve(prior);
    if (el) {
      elements.current.set(id, el);
      observedIds.current.set(el, id);
      observer.current?.observe(el);
    } else elements.current.delete(id);
  }, []);

  const readView = useCallback(() => {
    const el = listRef.current;
    if (!el) return;
    nearBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX;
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
    if (nearBottom.current) endRef.current?.scrollIntoView?.({ behavior: "smooth", block: "end" });
  }, [entries.length, interimText]);

  // Measured heights move the end; a list that was at its end stays there.
  useLayoutEffect(() => {
    const el = listRef.current;
    if (!windowed || !el || !nearBottom.current) return;
    if (el.scrollHeight - el.scrollTop - el.clientHeight > 1) el.scrollTop = el.scrollHeight;
  }, [windowed, measureVersion]);

  useEffect(() => {
    if (!activeId || !nearBottom.current) return;
    const list = callbacks.current.entries;
    const index = list.findIndex((e) => isEntryActive(e, activeId));
    if (index < 0) return;
    const drawn = elements.current.get(list[index].id);
    if (drawn) {
      drawn.scrollIntoView?.({ behavior: "smooth", block: "nearest" });
      return;
    }
    const el = listRef.current;
    if (!el) return;
    const span = logRowSpan(heightsRef.current, index);
    // The list has no top padding: an entry's offset is its place in the scroll.
    const top = span.top;
    if (top < el.scrollTop) el.scrollTo?.({ top, behavior: "smooth" });
    else if (top + span.height > el.scrollTop + el.clientHeight) {
      el.scrollTo?.({ top: top + span.height - el.clientHeight, behavior: "smooth" });
    }
  }, [activeId]);

  const onScroll = readView;

  const onEnter = useCallback((entry: LogEntry) => {
    setHoveredId(entry.id);
    callbacks.current.onEntryHover(entryHighlightId(entry));
  }, []);
  const onLeave = useCallback(() => {
    setHoveredId(null);
    callbacks.current.onEntryHover(null);
  }, []);
  const onClick = useCallback((entry: LogEntry) => {
    if (performance.now() < swallowClicksUntil.current) return;
    callbacks.current.onEntryClick(entry.id);
  }, []);

  const onCopy = useCallback(
    async (entry: LogEntry) => {
      if (!(await writeClipboard(entry.text))) return;
      setCopiedId(entry.id);
      later(() => setCopiedId((id) => (id === entry.id ? null : id)), COPY_FEEDBACK_MS);
    },
    [later],
  );
  const onCopyAll = async () => {
    if (!(await writeClipboard(copyAllText(entries)))) return;
    setCopiedAll(true);
    later(() => setCopiedAll(false), COPY_ALL_FEEDBACK_MS);
  };

  const removalRef = useRef(current);
  useLayoutEffect(() => {
    removalRef.current = current;
  });
  const onToggleTakeOff = useCallback((entry: LogEntry) => {
    const r = removalRef.current;
    const store = useGraphStore.getState();
    let next: Removal;
    if (!isEntryRemoved(entry, r.marks)) {
      const taken = collectTakeOff(entry.nodeIds, store.nodes, store.edges);
      store.deleteNodes(entry.nodeIds);
      const nodes = new Map(r.nodes);
      const edges = new Map(r.edges);
      taken.nodes.forEach((n) => nodes.set(n.id, n));
      taken.edges.forEach((e) => edges.set(e.id, e));
      next = { ...r, marks: new Set([...r.marks, ...entry.nodeIds]), nodes, edges };
    } else {
      const kept = entry.nodeIds.flatMap((id) => r.nodes.get(id) ?? []);
      const graph = putBack({ nodes: kept, edges: [...r.edges.values()] }, store.nodes, store.edges);
      useGraphStore.setState({ nodes: graph.nodes, edges: graph.edges });
      const nodes = new Map(r.nodes);
      entry.nodeIds.forEach((id) => nodes.delete(id));
      const present = new Set(graph.edges.map((e) => e.id));
      const edges = new Map([...r.edges].filter(([id]) => !present.has(id)));
      const marks = new Set(r.marks);
      entry.nodeIds.forEach((id) => marks.delete(id));
      next = { ...r, marks, nodes, edges };
    }
    removalRef.current = next;
    setRemoval(next);
  }, []);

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
      const detail: LogDropDetail = { text: d.entry.text, trigger: d.entry.trigger, clientX: e.clientX, clientY: e.clientY };
      window.dispatchEvent(new CustomEvent(LOG_DROP_EVENT, { detail }));
    };
    const cancel = () => void end();
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    dragCleanup.current = cancel;
  }, []);

  return (
    <div className="tvo-logs">
      <div className="tvo-logs-head">
        <span className="ts-eyebrow">ログ</span>
        <div className="tvo-logs-actions">
          <button
            type="button"
            className="tvo-logs-btn"
            title="テキストファイルを読み込んでグラフ化"
            aria-label="テキストファイルを読み込んでグラフ化"
            disabled={importing}
            onClick={() => props.onImport?.()}
          >
            <ImportIcon />
          </button>
          <button
            type="button"
            className={"tvo-logs-btn" + (copiedAll ? " is-active" : "")}
            title={copiedAll ? "コピーしました" : "ログを全文コピー"}
            aria-label={copiedAll ? "コピーしました" : "ログを全文コピー"}
            onClick={() => void onCopyAll()}
          >
            {copiedAll ? <CheckIcon /> : <CopyIcon />}
          </button>
          <button
            type="button"
            className="tvo-logs-btn"
            title="ログパネルを閉じる"
            aria-label="ログパネルを閉じる"
            onClick={() => props.onSidebarToggle()}
          >
            <CloseIcon />
          </button>
        </div>
      </div>
      <div className="tvo-logs-list" ref={listRef} onScroll={onScroll} role="list">
        {entries.length === 0 && !interimText && (
          <div className="tvo-logs-placeholder" data-importing={importing || undefined}>
            {importing ? <span className="tvo-logs-hourglass">⏳</span> : <span className="tvo-logs-dot" />}
            {importing && props.importProgress && (
              <span className="tvo-logs-progress" role="status">
                {props.importProgress.done.toLocaleString("ja-JP")} / {props.importProgress.total.toLocaleString("ja-JP")} 行を読み込み中
              </span>
            )}
          </div>
        )}
        {range.start > 0 && <div className="tvo-logs-spacer" style={{ height: range.before - LOG_ROW_GAP_PX }} />}
        {(windowed ? entries.slice(range.start, range.end) : entries).map((entry) => {
          const active = isEntryActive(entry, activeId);
          return (
            <LogEntryRow
              key={entry.id}
              entry={entry}
              active={active}
              removed={isEntryRemoved(entry, current.marks)}
              slideIn={sliding.current.has(entry.id)}
              showTools={active || hoveredId === entry.id}
              copied={copiedId === entry.id}
              onEnter={onEnter}
              onLeave={onLeave}
              onClick={onClick}
              onPointerDown={onPointerDown}
              onCopy={onCopy}
              onToggleTakeOff={onToggleTakeOff}
              setElement={setElement}
            />
          );
        })}
        {range.end < entries.length && <div className="tvo-logs-spacer" style={{ height: range.after - LOG_ROW_GAP_PX }} />}
        {interimText && (
          <div className="tvo-logs-interim">
            <div className="tvo-logs-interim-label">
              <span className="tvo-logs-pulse" />
              Speaking Now
            </div>
            <div className="tvo-logs-interim-text">{interimText}</div>
          </div>
        )}
        <div ref={endRef} className="tvo-logs-end" />
      </div>
      {ghost && (
        <div className="tvo-logs-ghost" style={{ left: ghost.x + 16, top: ghost.y - 12 }}>
          {ghost.text}
        </div>
      )}
    </div>
  );
}

export default LogSidebar;
