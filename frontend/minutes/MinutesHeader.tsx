// Title (click to rename), date, recording time, character count, formatting state and download.
import { useEffect, useRef, useState } from "react";
import { useBoardStore } from "../session/boardStore";
import type { FormatterState } from "./minutesFormatter";
import { boardDate, characterCount, recordingTime, renamedTo, STATE_LABELS } from "./headerFormat";

export interface MinutesHeaderProps {
  boardId: string;
  isRecording: boolean;
  formatterState: FormatterState;
  onDownload: () => void;
}

/** The title; a click turns it into a field, Enter or leaving renames, Escape keeps the name. */
function TitleField({ boardId, name, canRename }: { boardId: string; name: string; canRename: boolean }) {
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(name);
  const cancelled = useRef(false);
  const commit = () => {
    setEditing(false);
    if (cancelled.current) return;
    const next = renamedTo(draft, name);
    if (next !== null && canRename) useBoardStore.getState().renameBoard(boardId, next);
  };
  if (editing) {
    return (
      <input
        className="tvo-minutes-title-input"
        value={draft}
        autoFocus
        aria-label="タイトル"
        onChange={(e) => setDraft(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.nativeEvent.isComposing) return;
          if (e.key === "Enter") {
            cancelled.current = false;
            e.currentTarget.blur();
          } else if (e.key === "Escape") {
            cancelled.current = true;
            e.currentTarget.blur();
          }
        }}
      />
    );
  }
  return (
    <h1
      className="tvo-minutes-title"
      title="クリックして編集"
      onClick={() => {
        cancelled.current = false;
        setDraft(name);
        setEditing(true);
      }}
    >
      {name}
    </h1>
  );
}

export function MinutesHeader({ boardId, isRecording, formatterState, onDownload }: MinutesHeaderProps) {
  const board = useBoardStore((s) => s.boards.find((b) => b.id === boardId));
  const markdown = useBoardStore((s) => s.snapshots[boardId]?.transcript?.markdown ?? "");
  const name = board?.name ?? "議事録";
  const [seconds, setSeconds] = useState(0);

  useEffect(() => {
    if (!isRecording) return;
    // The shown count's own tick on the page's timer, with the header's life.
    const t = setInterval(() => setSeconds((s) => s + 1), 1000);
    return () => clearInterval(t);
  }, [isRecording]);

  const stateLabel = STATE_LABELS[formatterState];
  return (
    <header className="tvo-minutes-header">
      <div className="tvo-minutes-titlebox">
        <TitleField boardId={boardId} name={name} canRename={board !== undefined} />
        <div className="tvo-minutes-meta ts-caption">
          {board && <span>{boardDate(board.createdAt)}</span>}
          {(isRecording || seconds > 0) && (
            <>
              <span className="tvo-minutes-sep">·</span>
              <span className="tvo-minutes-timer">
                {isRecording && <span className="tvo-minutes-rec-dot" />}
                {recordingTime(seconds)}
              </span>
            </>
          )}
          <span className="tvo-minutes-sep">·</span>
          <span className="tvo-minutes-count">{characterCount(markdown)}</span>
          {stateLabel && (
            <>
              <span className="tvo-minutes-sep">·</span>
              <span className="tvo-minutes-state">
                <span className="tvo-breathe-dot" />
                {stateLabel}
              </span>
            </>
          )}
        </div>
      </div>
      <button type="button" className="tvo-minutes-download" title="Markdown としてダウンロード" aria-label="Markdown としてダウンロード" onClick={onDownload}>
        <span aria-hidden="true">↓</span>
        <span>.md</span>
      </button>
    </header>
  );
}
