// The meeting's log beside the canvas: entries coloured by trigger, linked both ways to their
// nodes, copied, taken off the board and put back, or dragged onto the canvas as new nodes.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { LogEntryRow } from "./LogSidebarEntry";
import { CheckIcon, CloseIcon, CopyIcon, ImportIcon } from "./LogSidebarIcons";
import { entryHighlightId, isEntryActive, isEntryRemoved, slideInIds } from "./LogSidebarModel";
import { LOG_ROW_GAP_PX } from "./logWindow";
import { useCopyFeedback } from "./useCopyFeedback";
import { useLogDrag } from "./useLogDrag";
import { useLogScroll } from "./useLogScroll";
import { useLogTakeOff } from "./useLogTakeOff";
import { useHoverDwell } from "../ui/useHoverDwell";
import type { BoardKind, LogEntry } from "../model/types";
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

/** Only entries added while the panel shows the list slide in, and only the last few of a
 * change: thousands of animated rows at once stall the window and hold a layer each. */
function useSlideIn(entries: LogEntry[]): ReadonlySet<string> {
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
  return sliding.current;
}

interface LogHeadProps {
  importing: boolean;
  copiedAll: boolean;
  onImport: () => void;
  onCopyAll: () => void;
  onClose: () => void;
}

function LogHead({ importing, copiedAll, onImport, onCopyAll, onClose }: LogHeadProps) {
  return (
    <div className="tvo-logs-head">
      <span className="ts-eyebrow">ログ</span>
      <div className="tvo-logs-actions">
        <button type="button" className="tvo-logs-btn" title="テキストファイルを読み込んでグラフ化" aria-label="テキストファイルを読み込んでグラフ化" disabled={importing} onClick={onImport}>
          <ImportIcon />
        </button>
        <button
          type="button"
          className={"tvo-logs-btn" + (copiedAll ? " is-active" : "")}
          title={copiedAll ? "コピーしました" : "ログを全文コピー"}
          aria-label={copiedAll ? "コピーしました" : "ログを全文コピー"}
          onClick={onCopyAll}
        >
          {copiedAll ? <CheckIcon /> : <CopyIcon />}
        </button>
        <button type="button" className="tvo-logs-btn" title="ログパネルを閉じる" aria-label="ログパネルを閉じる" onClick={onClose}>
          <CloseIcon />
        </button>
      </div>
    </div>
  );
}

function LogPlaceholder({ importing, progress }: { importing: boolean; progress: { done: number; total: number } | null | undefined }) {
  return (
    <div className="tvo-logs-placeholder" data-importing={importing || undefined}>
      {importing ? <span className="tvo-logs-hourglass">⏳</span> : <span className="tvo-logs-dot" />}
      {importing && progress && (
        <span className="tvo-logs-progress" role="status">
          {progress.done.toLocaleString("ja-JP")} / {progress.total.toLocaleString("ja-JP")} 行を読み込み中
        </span>
      )}
    </div>
  );
}

function Interim({ text }: { text: string }) {
  return (
    <div className="tvo-logs-interim">
      <div className="tvo-logs-interim-label">
        <span className="tvo-logs-pulse" />
        発言中
      </div>
      <div className="tvo-logs-interim-text">{text}</div>
    </div>
  );
}

export function LogSidebar(props: LogSidebarProps) {
  const { entries, interimText, activeId, importing = false, resetKey } = props;
  const [hoveredId, setHoveredId] = useState<string | null>(null);
  const callbacks = useRef(props);
  useLayoutEffect(() => {
    callbacks.current = props;
  });
  const { marks, onToggleTakeOff } = useLogTakeOff(resetKey);
  const { copiedId, copiedAll, onCopy, onCopyAll } = useCopyFeedback();
  const { ghost, onPointerDown, swallowsClick } = useLogDrag();
  const sliding = useSlideIn(entries);
  const { listRef, endRef, windowed, range, setElement, onScroll } = useLogScroll(entries, interimText, activeId);

  // The entry's tools show at once; its nodes light up once the pointer rests on it.
  const highlight = useHoverDwell<string>((id) => callbacks.current.onEntryHover(id));
  const onEnter = useCallback(
    (entry: LogEntry) => {
      setHoveredId(entry.id);
      highlight.set(entryHighlightId(entry));
    },
    [highlight],
  );
  const onLeave = useCallback(() => {
    setHoveredId(null);
    highlight.set(null);
  }, [highlight]);
  const onClick = useCallback(
    (entry: LogEntry) => {
      if (swallowsClick()) return;
      callbacks.current.onEntryClick(entry.id);
    },
    [swallowsClick],
  );

  return (
    <div className="tvo-logs">
      <LogHead
        importing={importing}
        copiedAll={copiedAll}
        onImport={() => props.onImport?.()}
        onCopyAll={() => void onCopyAll(entries)}
        onClose={() => props.onSidebarToggle()}
      />
      <div className="tvo-logs-list" ref={listRef} onScroll={onScroll} role="list">
        {entries.length === 0 && !interimText && <LogPlaceholder importing={importing} progress={props.importProgress} />}
        {range.start > 0 && <div className="tvo-logs-spacer" style={{ height: range.before - LOG_ROW_GAP_PX }} />}
        {(windowed ? entries.slice(range.start, range.end) : entries).map((entry) => {
          const active = isEntryActive(entry, activeId);
          return (
            <LogEntryRow
              key={entry.id}
              entry={entry}
              active={active}
              removed={isEntryRemoved(entry, marks)}
              slideIn={sliding.has(entry.id)}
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
        {interimText && <Interim text={interimText} />}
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

export default memo(LogSidebar);
