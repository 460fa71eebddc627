// One entry of the log: trigger icon, text, draft tag, and its small toolbar.
import { memo, type PointerEvent as ReactPointerEvent } from "react";
import { CheckIcon, CopyIcon, PutBackIcon, TakeOffIcon, TriggerIcon } from "./LogSidebarIcons";
import { triggerColor } from "./LogSidebarModel";
import { SpeakerChip } from "./LogSidebarSpeakerChip";
import type { LogEntry } from "../model/types";

export interface LogEntryRowProps {
  entry: LogEntry;
  active: boolean;
  removed: boolean;
  /** Newly added: slides in once. */
  slideIn?: boolean;
  showTools: boolean;
  copied: boolean;
  onEnter: (entry: LogEntry) => void;
  onLeave: (entry: LogEntry) => void;
  onClick: (entry: LogEntry) => void;
  onPointerDown: (entry: LogEntry, event: ReactPointerEvent<HTMLElement>) => void;
  onCopy: (entry: LogEntry) => void;
  onToggleTakeOff: (entry: LogEntry) => void;
  setElement: (id: string, element: HTMLElement | null) => void;
}

const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

export const LogEntryRow = memo(function LogEntryRow(p: LogEntryRowProps) {
  const { entry } = p;
  const color = triggerColor(entry.trigger);
  const classes = ["tvo-logs-entry"];
  if (p.active) classes.push("is-active");
  if (p.removed) classes.push("is-removed");
  if (p.slideIn) classes.push("is-new");
  if (entry.provisional) classes.push("is-draft");
  return (
    <div
      ref={(el) => p.setElement(entry.id, el)}
      className={classes.join(" ")}
      data-entry-id={entry.id}
      data-trigger={entry.trigger ?? undefined}
      style={{ "--tvo-trigger-color": entry.trigger ? color : "var(--accent)" } as React.CSSProperties}
      role="listitem"
      onPointerEnter={() => p.onEnter(entry)}
      onPointerLeave={() => p.onLeave(entry)}
      onPointerDown={(e) => p.onPointerDown(entry, e)}
      onClick={() => p.onClick(entry)}
      onDragStart={(e) => e.preventDefault()}
    >
      <SpeakerChip nodeIds={entry.nodeIds} />
      <TriggerIcon trigger={entry.trigger} color={color} />
      <span className="tvo-logs-text">
        {entry.text}
        {entry.provisional && <span className="tvo-logs-draft">draft</span>}
      </span>
      {p.showTools && (
        <span className="tvo-logs-tools" onPointerDown={stop} onClick={stop}>
          <button
            type="button"
            className={"tvo-logs-tool" + (p.copied ? " is-done" : "")}
            title="クリップボードにコピー"
            aria-label="クリップボードにコピー"
            onClick={() => p.onCopy(entry)}
          >
            {p.copied ? <CheckIcon size={13} /> : <CopyIcon size={13} />}
          </button>
          {entry.nodeIds.length > 0 && (
            <button
              type="button"
              className="tvo-logs-tool"
              title={p.removed ? "ボードに戻す" : "ボードから除く"}
              aria-label={p.removed ? "ボードに戻す" : "ボードから除く"}
              onClick={() => p.onToggleTakeOff(entry)}
            >
              {p.removed ? <PutBackIcon /> : <TakeOffIcon />}
            </button>
          )}
        </span>
      )}
    </div>
  );
});
