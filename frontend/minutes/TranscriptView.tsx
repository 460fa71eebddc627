// The minutes board: header, editor, formatter banner, polish proposal, mascot and record toolbar.
import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { MascotFigure } from "../ui/MascotFigure";
import BottomToolbar from "../ui/BottomToolbar";
import type { RecordingPhase } from "../session/recording/types";
import { useBoardStore } from "../session/boardStore";
import { plainBodyOf } from "../vault/boardFile";
import { downloadMinutes } from "./downloadMinutes";
import { MinutesEditor, type MinutesEditorHolders } from "./MinutesEditor";
import { MinutesHeader } from "./MinutesHeader";
import type { MinutesEditorCallbacks } from "./minutesFormatter";
import { PolishProposal } from "./PolishProposal";
import { useMinutesFormatter } from "./useMinutesFormatter";
import "./minutes.css";

export interface TranscriptViewProps {
  boardId: string;
  isRecording: boolean;
  /** Stopped, and the engine may still hand out the last final: the formatting waits for it. */
  awaitingFinal?: boolean;
  interimText?: string;
  recordingPhase?: RecordingPhase;
  audioLevelRef?: RefObject<number>;
  onStartRecord: () => void;
  onStopRecord: () => void;
}

export const DOWNLOAD_FAILED = "ダウンロードに失敗しました: ";

/** While no editor is mounted, formatted text still reaches the stored minutes. */
function storeOnly(boardId: string, markdown: string, append: boolean) {
  const s = useBoardStore.getState();
  const cur = s.snapshots[boardId]?.transcript?.markdown ?? "";
  if (!append) s.updateTranscript(boardId, { markdown, protectedRanges: [] });
  else s.updateTranscriptMarkdown(boardId, cur === "" ? markdown : cur.endsWith("\n") ? cur + markdown : `${cur}\n${markdown}`);
}

function MinutesBoard(p: TranscriptViewProps) {
  const { boardId, isRecording } = p;
  const holders: MinutesEditorHolders = {
    applyFn: useRef(null),
    setInterimFn: useRef(null),
    appendRawFn: useRef(null),
  };
  const holdersRef = useRef(holders);
  const callbacks = useMemo<MinutesEditorCallbacks>(
    () => ({
      applyFn: (markdown, append) => {
        const fn = holdersRef.current.applyFn.current;
        if (fn) fn(markdown, append);
        else storeOnly(boardId, markdown, append);
      },
      appendRawFn: (text) => holdersRef.current.appendRawFn.current?.(text),
    }),
    [boardId],
  );
  const { formatterState, formatterBanner, pendingPolish } = useMinutesFormatter(boardId, isRecording || p.awaitingFinal === true, callbacks);

  const interim = p.interimText ?? "";
  useEffect(() => {
    holdersRef.current.setInterimFn.current?.(interim);
  }, [interim]);

  const [downloadError, setDownloadError] = useState<string | null>(null);
  useEffect(() => {
    if (!downloadError) return;
    // A view's own timer for how long its banner shows, ended with the view.
    const t = setTimeout(() => setDownloadError(null), 5000);
    return () => clearTimeout(t);
  }, [downloadError]);
  const onDownload = useCallback(() => {
    // As the board's file holds it: the minutes, then what was said since their last formatting.
    const snap = useBoardStore.getState().snapshots[boardId];
    const markdown = snap ? (plainBodyOf("transcript", snap) ?? "") : "";
    void downloadMinutes(markdown).then((error) => {
      if (error) setDownloadError(DOWNLOAD_FAILED + error);
    });
  }, [boardId]);

  const banner = downloadError ? { kind: "error" as const, message: downloadError } : formatterBanner;
  return (
    <div className="tvo-minutes">
      <MinutesHeader boardId={boardId} isRecording={isRecording} formatterState={formatterState} onDownload={onDownload} />
      <MinutesEditor boardId={boardId} holders={holdersRef.current} />
      {banner && (
        <div className={`tvo-minutes-banner ${banner.kind}`} role={banner.kind === "error" ? "alert" : "status"}>
          {banner.message}
        </div>
      )}
      {pendingPolish && (
        <PolishProposal
          boardId={boardId}
          proposedMarkdown={pendingPolish.proposedMarkdown}
          onAccept={pendingPolish.accept}
          onReject={pendingPolish.reject}
        />
      )}
      {isRecording && (
        <div className="tvo-minutes-mascot">
          <MascotFigure size={90} expression="listening" />
        </div>
      )}
      <BottomToolbar
        followMode
        onResumeFollow={() => {}}
        onAddNode={() => {}}
        isRecording={isRecording}
        recordingError={p.recordingPhase === "error"}
        recordingPhase={p.recordingPhase}
        isAnalyzing={false}
        audioLevelRef={p.audioLevelRef}
        onStartRecord={p.onStartRecord}
        onStopRecord={p.onStopRecord}
      />
    </div>
  );
}

/** One board's minutes view; another board gets a fresh editor, timer and formatter. */
export default function TranscriptView(props: TranscriptViewProps) {
  return <MinutesBoard key={props.boardId} {...props} />;
}
