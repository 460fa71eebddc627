// When the workspace writes: any watched change restarts its save timers, a quit writes
// what still waits, and the vault is read again when the window comes back.
import { useEffect } from "react";
import { useCelestialStore } from "../../celestial/celestial";
import { useBoardStore } from "../../session/boardStore";
import { useGraphStore } from "../../graph/graphStore";
import type { LogEntry } from "../../model/types";
import { answerQuitRequests, onQuitFlush } from "../../platform/quitFlush";
import type { Workspace } from "../workspace/workspace";

export type SavingWorkspace = Pick<Workspace, "scheduleSave" | "cancelTimers" | "flushPending" | "vaultPass">;

/** Saving starts once `ready`; `entries` is the recording's log, watched like the stores. */
export function useSaveSchedule(ws: SavingWorkspace, ready: boolean, entries: readonly LogEntry[]): void {
  const activeBoardId = useBoardStore((s) => s.activeBoardId);
  const boards = useBoardStore((s) => s.boards);
  const rawSegments = useBoardStore((s) => s.snapshots[s.activeBoardId]?.rawSegments);
  const transcript = useBoardStore((s) => s.snapshots[s.activeBoardId]?.transcript);
  const nodes = useGraphStore((s) => s.nodes);
  const edges = useGraphStore((s) => s.edges);
  const celestialVersion = useCelestialStore((s) => s.structureVersion);
  useEffect(() => {
    if (!ready) return;
    ws.scheduleSave();
  }, [ready, activeBoardId, boards, entries, rawSegments, transcript, nodes, edges, celestialVersion, ws]);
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

  // Following the vault on focus and when the page becomes visible.
  useEffect(() => {
    if (!ready) return;
    const pass = () => void ws.vaultPass();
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
