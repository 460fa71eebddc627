// The root's state: the workspace, the stores it shows, and the hooks that run it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useBoardStore } from "../../session/boardStore";
import type { BoardMeta } from "../../model/types";
import { systemClock } from "../../session/recording/clock";
import { useConfirm } from "../../ui/useConfirm";
import type { GoneFile } from "../workspace/goneFiles";
import type { BoardPreview } from "../workspace/previews";
import type { StartupFound } from "../workspace/startup";
import { NO_VAULT_FOR_NEW_BOARD } from "../workspace/saveNotices";
import { currentSnapshot } from "../workspace/snapshotBridge";
import { createWorkspace } from "../workspace/workspace";
import { useBackgroundAfterFirstFrame } from "./startup/useBackgroundAfterFirstFrame";
import { useDevMode, useTestHook } from "./startup/useDevHook";
import { useUpdateCheck } from "./startup/useUpdateCheck";
import { useDialogs } from "./views/useDialogs";
import { usePip } from "./views/usePip";
import { useQuitChoice } from "./saving/useQuitChoice";
import { useRecordingSession } from "./recording/useRecordingSession";
import { useRootCommands } from "./views/useRootCommands";
import { useSaveSchedule } from "./saving/useSaveSchedule";
import { useEngineNotice, useEngineRecheckOnFocus } from "./startup/useEngineNotice";
import { usePageRecoveryNotice } from "./startup/usePageRecoveryNotice";
import { useStartup } from "./startup/useStartup";
import { useTrayBridge } from "./views/useTrayBridge";

/**
 * The root's state as records that change together: the workspace and its boards, the window's
 * layout, the notices, the dialogs and commands; beside them development mode, the start-up
 * and the recording session. `found`: start-up's reads, in already when the page's entry drew
 * the view they land on.
 */
export function useRoot(found?: StartupFound) {
  const [previews, setPreviews] = useState<Record<string, BoardPreview>>({});
  const [showHome, setShowHome] = useState(true);
  const [notice, setNotice] = useState<string | null>(null);
  const [saveFailure, setSaveFailure] = useState<string | null>(null);
  const [fileGone, setFileGone] = useState<GoneFile | null>(null);
  const [canvasMode, setCanvasMode] = useState<"select" | "hand">("select");
  const [sideOpen, setSideOpen] = useState(true);
  const { askConfirm, dialog: confirmDialog } = useConfirm();
  const ws = useRef(createWorkspace({ setShowHome, setPreviews, notify: setNotice, setSaveFailure, setFileGone }, systemClock)).current;

  const boards = useBoardStore((s) => s.boards);
  const openTabIds = useBoardStore((s) => s.openTabIds);
  const activeBoardId = useBoardStore((s) => s.activeBoardId);
  const activeSnapshot = useBoardStore((s) => s.snapshots[s.activeBoardId]);
  const activeBoard = boards.find((b) => b.id === activeBoardId);
  const boardKind = activeBoard?.kind ?? "board";
  const homeShown = showHome || !activeBoard;

  const devMode = useDevMode();
  const dev = devMode === true;
  useUpdateCheck(devMode === false);
  const dialogs = useDialogs();
  const start = useStartup(ws, { setShowHome, setNotice }, found);
  usePageRecoveryNotice(start.ready, setNotice);
  const engineNotice = useEngineNotice(start.engineReached, start.modelMissing);
  useEngineRecheckOnFocus();
  // A vault folder that opens again ends the notice that no board could be made without one.
  useEffect(() => {
    if (start.vaultFolder && !start.vaultFailure) setNotice((n) => (n === NO_VAULT_FOR_NEW_BOARD ? null : n));
  }, [start.vaultFolder, start.vaultFailure]);
  const session = useRecordingSession({
    boardKind,
    askConfirm,
    setNotice,
    setEngineReached: start.setEngineReached,
    openSettingsWith: dialogs.openSettingsWith,
  });
  useSaveSchedule(ws, start.ready, session.pipeline.live);
  const quitChoice = useQuitChoice(ws, saveFailure);
  useTestHook(dev, session.pipelineRef);
  const { pip, togglePip } = usePip(!homeShown);
  const topics = activeSnapshot?.topics;
  useTrayBridge(topics && topics.length > 0 ? (topics[topics.length - 1].label ?? "") : "", togglePip);
  const { commands, exportPng } = useRootCommands({ ws, dialogs, session, askConfirm, setCanvasMode, setShowHome, togglePip });
  // A graph board shown at start-up has landed once its canvas is set up; the other views at once.
  const [canvasReady, setCanvasReady] = useState(false);
  const onCanvasReady = useCallback(() => setCanvasReady(true), []);
  const backgroundOn = useBackgroundAfterFirstFrame(start.ready && (homeShown || boardKind === "transcript" || boardKind === "celestial" || canvasReady));
  const tabs = useMemo(() => openTabIds.map((id) => boards.find((b) => b.id === id)).filter((b): b is BoardMeta => !!b), [openTabIds, boards]);

  // The board left for the home view keeps its state as shown (its viewport too) for its return.
  const goHome = useCallback(() => {
    const id = useBoardStore.getState().activeBoardId;
    if (id && !ws.isLoading) useBoardStore.getState().saveSnapshot(id, currentSnapshot());
    setShowHome(true);
  }, [ws]);

  // A few records, each the same object until one of its own fields changes.
  const workspace = useMemo(
    () => ({ ws, boards, openTabIds, activeBoardId, activeSnapshot, boardKind, tabs, previews }),
    [ws, boards, openTabIds, activeBoardId, activeSnapshot, boardKind, tabs, previews],
  );
  const layout = useMemo(
    () => ({ showHome, homeShown, goHome, canvasMode, setCanvasMode, sideOpen, setSideOpen, pip, togglePip, backgroundOn, onCanvasReady }),
    [showHome, homeShown, goHome, canvasMode, sideOpen, pip, togglePip, backgroundOn, onCanvasReady],
  );
  const notices = useMemo(() => ({ ws, notice, setNotice, saveFailure, fileGone, engineNotice }), [ws, notice, saveFailure, fileGone, engineNotice]);
  const overlays = useMemo(
    () => ({ dialogs, commands, exportPng, confirmDialog, quitDialog: quitChoice.dialog }),
    [dialogs, commands, exportPng, confirmDialog, quitChoice.dialog],
  );
  return { workspace, layout, notices, overlays, dev, start, session };
}
