// When the workspace writes: any watched change restarts its save timers, a quit writes
// what still waits, and the vault is read again when the window comes back.
import { useEffect } from "react";
import { useCelestialStore } from "../../../celestial/celestial";
import { useBoardStore } from "../../../session/boardStore";
import { useGraphStore } from "../../../graph/graphStore";
import type { LogEntry } from "../../../model/types";
import { answerQuitRequests, onQuitFlush } from "../../../platform/quitFlush";
import type { Workspace } from "../../workspace/workspace";

export type SavingWorkspace = Pick<Workspace, "scheduleSave" | "cancelTimers" | "flushPending" | "vaultPass" | "checkActiveFile">;

type BoardStoreState = ReturnType<typeof useBoardStore.getState>;

/** Whether a board-store change touches what the workspace saves. */
function boardsChanged(s: BoardStoreState, p: BoardStoreState): boolean {
  const now = s.snapshots[s.activeBoardId];
  const before = p.snapshots[p.activeBoardId];
  return (
    s.activeBoardId !== p.activeBoardId || s.boards !== p.boards || now?.rawSegments !== before?.rawSegments || now?.transcript !== before?.transcript
  );
}

/** The recording's log as it stands, and its changes as they happen (not as they are drawn). */
export interface WatchedLog {
  entries(): readonly LogEntry[];
  subscribe(listener: () => void): () => void;
}

/** Saving starts once `ready`; the recording's log is watched like the stores. */
export function useSaveSchedule(ws: SavingWorkspace, ready: boolean, log: WatchedLog): void {
  // The stores and the log are watched from outside React: a graph change (every drag step)
  // must not draw the whole root again, and a hidden window, which draws nothing, still saves.
  useEffect(() => {
    if (!ready) return;
    ws.scheduleSave();
    let entries = log.entries();
    const offs = [
      log.subscribe(() => {
        if (log.entries() === entries) return;
        entries = log.entries();
        ws.scheduleSave();
      }),
      useGraphStore.subscribe((s, p) => {
        if (s.nodes !== p.nodes || s.edges !== p.edges) ws.scheduleSave();
      }),
      useBoardStore.subscribe((s, p) => {
        if (boardsChanged(s, p)) ws.scheduleSave();
      }),
      useCelestialStore.subscribe((s, p) => {
        if (s.structureVersion !== p.structureVersion) ws.scheduleSave();
      }),
    ];
    return () => offs.forEach((off) => off());
  }, [ready, ws, log]);
  useEffect(() => () => ws.cancelTimers(), [ws]);

  // Before the program ends, the save still waiting for its timer is written at once.
  useEffect(() => {
    let alive = true;
    let stopAnswering: (() => void) | null = null;
    const stopFlushing = onQuitFlush(() => ws.flushPending());
    answerQuitRequests()
      .then((off) => {
        if (alive) stopAnswering = off;
        else off();
      })
      .catch(() => {});
    return () => {
      alive = false;
      stopFlushing();
      stopAnswering?.();
    };
  }, [ws]);

  // Following the vault on focus and when the page becomes visible; the shown board's file is
  // compared with what was last saved, so another program's edit is taken or kept.
  useEffect(() => {
    if (!ready) return;
    const pass = () => {
      void ws.vaultPass();
      void ws.checkActiveFile();
    };
    const onVisible = () => {
      if (document.visibilityState === "visible") pass();
    };
    window.addEventListener("focus", pass);
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      window.removeEventListener("focus", pass);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [ready, ws]);
}
