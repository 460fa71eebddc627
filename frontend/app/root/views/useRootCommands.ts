// What the window-wide shortcuts and the command palette do.
import { useEffect, useRef } from "react";
import { useBoardStore } from "../../../session/boardStore";
import { useGraphStore } from "../../../graph/graphStore";
import { installGlobalKeys, type GlobalKeyAction } from "../../palette/globalKeys";
import { paletteCommands } from "../../palette/paletteCommands";
import { loadSampleMeeting } from "../../palette/sampleLoader";
import type { PaletteCommand } from "../../palette/CommandPalette";
import { exportBoardJson, exportBoardPng } from "../../workspace/exportPort";
import type { Workspace } from "../../workspace/workspace";
import type { Dialogs } from "./useDialogs";
import type { RecordingSession } from "../recording/useRecordingSession";

export interface RootActions {
  ws: Workspace;
  dialogs: Dialogs;
  session: RecordingSession;
  askConfirm: (message: string) => Promise<boolean>;
  setCanvasMode: (mode: "select" | "hand") => void;
  setShowHome: (show: boolean | ((was: boolean) => boolean)) => void;
  togglePip: () => void;
}

export const exportJson = (id: string) => void exportBoardJson(id);

/** Installs the shortcuts once (the handler always sees the current actions) and gives the palette's commands. */
export function useRootCommands(a: RootActions): { commands: PaletteCommand[]; exportPng: () => void } {
  const { ws, dialogs, session } = a;
  const exportPng = () => void exportBoardPng(session.canvas.current.png);
  const keyAction = useRef<(action: GlobalKeyAction) => void>(() => {});
  keyAction.current = (action) => {
    const handlers: Record<GlobalKeyAction, () => void> = {
      undo: () => useGraphStore.getState().undo(),
      redo: () => useGraphStore.getState().redo(),
      "tool-select": () => a.setCanvasMode("select"),
      "tool-hand": () => a.setCanvasMode("hand"),
      "toggle-tuning": () => dialogs.toggle("tuning"),
      "toggle-palette": () => dialogs.toggle("palette"),
      "toggle-settings": () => dialogs.toggle("settings"),
      "toggle-pip": a.togglePip,
      "toggle-shortcuts": () => dialogs.toggle("shortcuts"),
      "close-tab": () => {
        const b = useBoardStore.getState();
        if (b.activeBoardId && b.openTabIds.includes(b.activeBoardId)) void ws.closeTab(b.activeBoardId);
        else a.setShowHome(true);
      },
      "new-board": () => dialogs.open("newBoard"),
      "export-json": () => exportJson(useBoardStore.getState().activeBoardId),
    };
    handlers[action]();
  };
  useEffect(() => installGlobalKeys(() => keyAction.current), []);

  const pipeline = session.pipelineRef;
  const commands = paletteCommands({
    openNewBoard: () => dialogs.open("newBoard"),
    toggleHome: () => a.setShowHome((v) => !v),
    startRecording: session.startRecording,
    stopRecording: () => pipeline.current.handleStop(),
    exportJson: () => exportJson(useBoardStore.getState().activeBoardId),
    exportPng,
    loadSample: () =>
      void loadSampleMeeting({
        confirm: a.askConfirm,
        clearSession: () => pipeline.current.clearSession(),
        setEntries: (e) => pipeline.current.setEntries(e),
        bumpResetKey: session.bumpResetKey,
      }),
    resetBoard: () => pipeline.current.handleReset(),
    openSettings: () => dialogs.open("settings"),
    openShortcuts: () => dialogs.open("shortcuts"),
  });
  return { commands, exportPng };
}
