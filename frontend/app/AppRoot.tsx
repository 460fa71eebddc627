// The front end's root: start-up, saving, following the vault, the tray, and
// which view fills the window.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { warmUpLocalModel } from "../ai/warmUp";
import { useCelestialStore } from "../celestial/celestial";
import { useCelestialCommit } from "../celestial/useCelestialCommit";
import { useBoardStore } from "../graph/boardStore";
import { useGraphStore } from "../graph/graphStore";
import { milestoneText } from "../graph/canvas/canvasRules";
import { cutText } from "../graph/textCut";
import { isSpeechModelMissing } from "../speech/speechModel";
import { screenReaderStatus, silencePromptAnnouncement, speechErrorAnnouncement, stopSummaryAnnouncement } from "./announcements";
import { ModelErrorNotice } from "./mascot/ModelErrorNotice";
import LiveCanvasLazy from "./workspace/liveCanvasLazy";
import type { BoardKind, BoardMeta, BoardViewport } from "../graph/types";
import { invoke, listen } from "../platform/ipc";
import { answerQuitRequests, onQuitFlush } from "../platform/quitFlush";
import { appWindow } from "../platform/window";
import { DevBadge } from "./chrome/DevBadge";
import { SidebarLayout } from "./chrome/SidebarLayout";
import { TabBar, type RecordingPhase } from "./chrome/TabBar";
import { HomeView } from "./home/HomeView";
import { RippleBackground } from "./ui/RippleBackground";
import { useAmbientMotion } from "./ui/useAmbientMotion";
import { useConfirm } from "./ui/useConfirm";
import { exportBoardJson, exportBoardPng, registerLogEntriesSource } from "./workspace/exportPort";
import { useSpeechPipeline } from "../graph/pipeline/useSpeechPipeline";
import * as views from "./root/lazyViews";
import type { BoardPreview } from "./workspace/previews";
import { registerSnapshotSources } from "./workspace/snapshotBridge";
import { runStartup, switchVaultFolder } from "./workspace/startup";
import { boardPathOf, getVaultPath } from "./workspace/vaultPort";
import { createWorkspace } from "./workspace/workspace";
import { createPipToggle } from "./pip/pipWindow";
import { installGlobalKeys, type GlobalKeyAction } from "./palette/globalKeys";
import { paletteCommands } from "./palette/paletteCommands";
import { loadSampleMeeting } from "./palette/sampleLoader";

export type { Announcement } from "./announcements";
import type { Announcement } from "./announcements";

function Spinner() {
  return (
    <div className="tvo-center">
      <div className="tvo-spinner" />
    </div>
  );
}

/** "📍 " + the first 24 characters of the label, or "" without one. */
export function trayTitleFor(label: string): string {
  if (!label) return "";
  return "📍 " + cutText(label, 24);
}

export function AppRoot() {
  const [ready, setReady] = useState(false);
  const [vaultFolder, setVaultFolder] = useState<string | null>(null);
  const [previews, setPreviews] = useState<Record<string, BoardPreview>>({});
  const [showHome, setShowHome] = useState(true);
  const [dev, setDev] = useState(false);
  const [onboardingShown, setOnboardingShown] = useState(false);
  const [settingsShown, setSettingsShown] = useState(false);
  const [speechNotice, setSpeechNotice] = useState<string | undefined>(undefined);
  const [paletteShown, setPaletteShown] = useState(false);
  const [tuningShown, setTuningShown] = useState(false);
  const [shortcutsShown, setShortcutsShown] = useState(false);
  const [newBoardShown, setNewBoardShown] = useState(false);
  const [canvasMode, setCanvasMode] = useState<"select" | "hand">("select");
  const [sideOpen, setSideOpen] = useState(true);
  const [pip, setPip] = useState(false);
  const [resetKey, setResetKey] = useState(0);
  const [warmingUp, setWarmingUp] = useState(false);
  // What the local engine last did: answered, gave no answer, or not asked yet (null).
  const [engineReached, setEngineReached] = useState<boolean | null>(null);
  const [engineBannerClosed, setEngineBannerClosed] = useState(false);
  const engineUnreachable = engineReached === false;
  const [announcement, setAnnouncement] = useState<Announcement | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const { askConfirm, dialog: confirmDialog } = useConfirm();

  const ws = useRef(createWorkspace({ setShowHome, setPreviews })).current;

  const boards = useBoardStore((s) => s.boards);
  const openTabIds = useBoardStore((s) => s.openTabIds);
  const activeBoardId = useBoardStore((s) => s.activeBoardId);
  const activeSnapshot = useBoardStore((s) => s.snapshots[s.activeBoardId]);
  const nodes = useGraphStore((s) => s.nodes);
  const edges = useGraphStore((s) => s.edges);
  const activeBoard = boards.find((b) => b.id === activeBoardId);
  const boardKind = activeBoard?.kind ?? "board";

  const { handleCelestialCommit } = useCelestialCommit();
  const celestialVersion = useCelestialStore((s) => s.structureVersion);
  const pipeline = useSpeechPipeline({
    askConfirm,
    onCelestialCommit: handleCelestialCommit,
    onLogReset: () => setResetKey((k) => k + 1),
    onNotice: setNotice,
    boardKind,
    onBoardTitleSuggested: () => {},
    onSilencePrompt: (label: string) => setAnnouncement(silencePromptAnnouncement(label)),
    onStopSummary: () => {
      if ((useBoardStore.getState().boards.find((b) => b.id === useBoardStore.getState().activeBoardId)?.kind ?? "board") !== "board") return;
      const a = stopSummaryAnnouncement(useGraphStore.getState().nodes);
      if (a) setAnnouncement(a);
    },
    onEngineAnswer: setEngineReached,
  });
  const pipelineRef = useRef(pipeline);
  pipelineRef.current = pipeline;

  // The canvas's viewport reader and the pipeline's log feed the snapshot.
  const viewportFn = useRef<(() => BoardViewport) | null>(null);
  const focusFn = useRef<((id: string) => void) | null>(null);
  const pngFn = useRef<(() => Promise<string>) | null>(null);
  useEffect(() => {
    registerSnapshotSources({
      getEntries: () => pipelineRef.current.entries,
      setEntries: (e) => pipelineRef.current.setEntries(e),
      clearSession: () => pipelineRef.current.clearSession(),
      getViewport: () => (viewportFn.current ? viewportFn.current() : ({ x: 0, y: 0, zoom: 1, followMode: true } as BoardViewport)),
      getCelestial: () => useCelestialStore.getState().getSnapshotWithCamera(),
      restoreCelestial: (c) => (c ? useCelestialStore.getState().restoreFromSnapshot(c) : useCelestialStore.getState().reset()),
    });
    registerLogEntriesSource(() => pipelineRef.current.entries);
  }, []);

  // Development mode and the update check.
  useEffect(() => {
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | null = null;
    void import("./devMode").then(async (m) => {
      const on = await m.detectDevMode();
      if (cancelled) return;
      setDev(on);
      if (on) return;
      try {
        const mod = await import("./updater/updater");
        if (cancelled) return;
        timer = setTimeout(() => {
          void mod.checkOnStartup().catch(() => {});
        }, 5000);
      } catch {
        // No update check this run.
      }
    });
    return () => {
      cancelled = true;
      if (timer) clearTimeout(timer);
    };
  }, []);

  // Start-up sequence, then the warm-up whatever its outcome.
  const started = useRef(false);
  const startup = useRef<Promise<unknown>>(Promise.resolve());
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void (async () => {
      const run = runStartup(ws, {
        openOnboarding: () => setOnboardingShown(true),
        setVaultFolder,
        setShowHome,
      }).catch((e) => ({ notice: String(e) }));
      startup.current = run;
      const result = await run;
      if (result.notice) setNotice(result.notice);
      setReady(true);
      setWarmingUp(true);
      try {
        const outcome = await warmUpLocalModel();
        if (outcome === "reached") setEngineReached(true);
        else if (outcome === "unreachable") setEngineReached(false);
      } catch {
        setEngineReached(false);
      } finally {
        setWarmingUp(false);
      }
    })();
  }, [ws]);

  // Saving: any watched change restarts the 200 ms and 800 ms timers.
  const rawSegments = activeSnapshot?.rawSegments;
  const transcript = activeSnapshot?.transcript;
  useEffect(() => {
    if (!ready) return;
    ws.scheduleSave();
  }, [ready, activeBoardId, boards, pipeline.entries, rawSegments, transcript, nodes, edges, celestialVersion, ws]);
  useEffect(() => () => ws.cancelTimers(), [ws]);

  // The WebGL background starts once the workspace's first frame is painted: starting it
  // takes longer than drawing that frame.
  const [backgroundOn, setBackgroundOn] = useState(false);
  useEffect(() => {
    if (!ready) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setBackgroundOn(true));
    });
    return () => cancelAnimationFrame(frame);
  }, [ready]);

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

  // Tray title: the current topic.
  const topics = activeSnapshot?.topics;
  const topicLabel = topics && topics.length > 0 ? topics[topics.length - 1].label ?? "" : "";
  useEffect(() => {
    invoke("set_tray_title", { title: trayTitleFor(topicLabel) }).catch(() => {});
  }, [topicLabel]);

  // Tray events.
  const pipState = useRef({ pip: false, canEnter: false });
  pipState.current.canEnter = !showHome && !!activeBoard;
  const pipToggle = useRef(
    createPipToggle({
      state: () => pipState.current,
      setPip: (on) => {
        pipState.current.pip = on;
        setPip(on);
      },
    }),
  ).current;
  const togglePip = useCallback(() => void pipToggle(), [pipToggle]);
  useEffect(() => {
    let alive = true;
    const offs: (() => void)[] = [];
    const add = (p: Promise<() => void>) =>
      p
        .then((off) => {
          if (alive) offs.push(off);
          else off();
        })
        .catch(() => {});
    add(listen("tessivo://toggle-pip", () => togglePip()));
    add(
      listen("tessivo://show-window", () => {
        appWindow
          .show()
          .then(() => appWindow.setFocus())
          .catch(() => {});
      }),
    );
    return () => {
      alive = false;
      for (const off of offs) off();
    };
  }, [togglePip]);

  // Development test hook.
  useEffect(() => {
    if (!dev) return;
    const w = window as unknown as Record<string, unknown>;
    w.__TESSIVO_TEST__ = {
      replaySegments: (segments: unknown, options?: Record<string, unknown>) =>
        pipelineRef.current.replayTimedSegments(segments, options ?? {}),
      getGraphSnapshot: () => {
        const g = useGraphStore.getState();
        return { nodes: g.nodes, edges: g.edges };
      },
      isAnalyzing: () => pipelineRef.current.isAnalyzing,
    };
    w.__TESSIVO_TEST_READY__ = true;
    return () => {
      w.__TESSIVO_TEST_READY__ = false;
      delete w.__TESSIVO_TEST__;
    };
  }, [dev]);

  useEffect(() => () => pipelineRef.current.handleStop(), []);

  const recordingPhase: RecordingPhase =
    pipeline.recordingState === "error"
      ? "error"
      : pipeline.recordingState === "recording"
        ? "listening"
        : pipeline.isAnalyzing
          ? "analyzing"
          : "idle";
  // A recording and its analysis keep the ambient loops playing; otherwise they rest when idle.
  useAmbientMotion(recordingPhase === "listening" || recordingPhase === "analyzing");

  // A speech error, or a new message while in error, gets Tako's bubble.
  const speechError = pipeline.recordingState === "error" ? pipeline.errorMsg ?? "" : null;
  useEffect(() => {
    // Without the speech model nothing can be heard: the speech tab, where it is downloaded,
    // shows the message instead of Tako.
    if (isSpeechModelMissing(speechError)) {
      setSpeechNotice(speechError ?? undefined);
      setSettingsShown(true);
    } else if (speechError) setAnnouncement(speechErrorAnnouncement(speechError));
  }, [speechError]);

  // The stop controls of the board views and the mini view end with a summary.
  const stopFromView = useCallback(() => pipelineRef.current.handleStop({ summary: true }), []);

  const startRecording = useCallback(() => {
    const id = useBoardStore.getState().activeBoardId;
    if (id) useBoardStore.getState().markBoardStartedRecording(id);
    pipelineRef.current.handleStart();
  }, []);

  // The folder the first-run dialog stored is used at once, once the start-up is through.
  const finishOnboarding = useCallback(() => {
    setOnboardingShown(false);
    void (async () => {
      await startup.current;
      const result = await switchVaultFolder(ws, { openOnboarding: () => {}, setVaultFolder, setShowHome }, getVaultPath() ?? "");
      if (result.notice) setNotice(result.notice);
    })();
  }, [ws]);

  const openNewBoard = useCallback(() => setNewBoardShown(true), []);

  const exportJson = useCallback(
    (id: string) => {
      void exportBoardJson(id);
    },
    [],
  );
  const exportPng = useCallback(() => {
    void exportBoardPng(pngFn.current);
  }, []);

  const onMilestone = useCallback((m: number) => {
    setAnnouncement({ id: `milestone-${m}-${Date.now()}`, text: milestoneText(m), durationMs: 3500 });
  }, []);

  // Window-wide shortcuts, installed once; the handler always sees the current state.
  const keyAction = useRef<(a: GlobalKeyAction) => void>(() => {});
  keyAction.current = (a) => {
    const handlers: Record<GlobalKeyAction, () => void> = {
      undo: () => useGraphStore.getState().undo(),
      redo: () => useGraphStore.getState().redo(),
      "tool-select": () => setCanvasMode("select"),
      "tool-hand": () => setCanvasMode("hand"),
      "toggle-tuning": () => setTuningShown((v) => !v),
      "toggle-palette": () => setPaletteShown((v) => !v),
      "toggle-settings": () => setSettingsShown((v) => !v),
      "toggle-pip": togglePip,
      "toggle-shortcuts": () => setShortcutsShown((v) => !v),
      "close-tab": () => {
        const b = useBoardStore.getState();
        if (b.activeBoardId && b.openTabIds.includes(b.activeBoardId)) void ws.closeTab(b.activeBoardId);
        else setShowHome(true);
      },
      "new-board": openNewBoard,
      "export-json": () => exportJson(useBoardStore.getState().activeBoardId),
    };
    handlers[a]();
  };
  useEffect(() => installGlobalKeys(() => keyAction.current), []);

  const commands = paletteCommands({
    openNewBoard,
    toggleHome: () => setShowHome((v) => !v),
    startRecording,
    stopRecording: () => pipelineRef.current.handleStop(),
    exportJson: () => exportJson(activeBoardId),
    exportPng,
    loadSample: () =>
      void loadSampleMeeting({
        confirm: askConfirm,
        clearSession: () => pipelineRef.current.clearSession(),
        setEntries: (e) => pipelineRef.current.setEntries(e),
        bumpResetKey: () => setResetKey((k) => k + 1),
      }),
    resetBoard: () => pipelineRef.current.handleReset(),
    openSettings: () => setSettingsShown(true),
    openShortcuts: () => setShortcutsShown(true),
  });

  const tabs = useMemo(
    () => openTabIds.map((id) => boards.find((b) => b.id === id)).filter((b): b is BoardMeta => !!b),
    [openTabIds, boards],
  );

  if (!ready) {
    return (
      <div className="tvo-starting">
        <span>起動中...</span>
      </div>
    );
  }

  if (pip) {
    return (
      <Suspense fallback={null}>
        <views.PipView
          isRecording={pipeline.recordingState === "recording"}
          recordingPhase={recordingPhase}
          audioLevelRef={pipeline.audioLevelRef}
          onExit={togglePip}
          onStart={startRecording}
          onStop={stopFromView}
        />
      </Suspense>
    );
  }

  const { TranscriptView, CelestialCanvas, LogSidebar, OnboardingModal: Onboarding, SettingsModal: Settings } = views;
  const { CommandPalette: Palette, DebugTuningPanel: Tuning, KeyboardShortcutsModal: Shortcuts, NewBoardModal } = views;

  const isRecording = pipeline.recordingState === "recording";
  let main: React.ReactNode;
  if (showHome || !activeBoard) {
    main = (
      <HomeView
        boards={boards}
        openTabIds={openTabIds}
        vaultPath={vaultFolder}
        previews={previews}
        isDev={dev}
        boardPathOf={boardPathOf}
        onOpen={(id) => void ws.openBoard(id)}
        onNewBoard={openNewBoard}
        onCreate={(kind: BoardKind) => void ws.createBoard(kind)}
        onRename={(id, name) => void ws.renameBoard(id, name)}
        onDuplicate={(id) => void ws.duplicateBoard(id)}
        onExport={exportJson}
        onDelete={(id) => void ws.deleteBoard(id)}
      />
    );
  } else if (boardKind === "celestial") {
    main = (
      <Suspense fallback={<Spinner />}>
        <CelestialCanvas isRecording={isRecording} recordingPhase={recordingPhase} onStartRecord={startRecording} onStopRecord={stopFromView} />
      </Suspense>
    );
  } else if (boardKind === "transcript") {
    main = (
      <Suspense fallback={<Spinner />}>
        <TranscriptView
          boardId={activeBoardId}
          isRecording={isRecording}
          recordingPhase={recordingPhase}
          interimText={pipeline.interimText}
          audioLevelRef={pipeline.audioLevelRef}
          onStartRecord={startRecording}
          onStopRecord={stopFromView}
        />
      </Suspense>
    );
  } else {
    const onEntry = (id: string | null) => pipeline.setActiveId(id);
    main = (
      <SidebarLayout
        open={sideOpen}
        onOpen={() => setSideOpen(true)}
        sidebar={
            <Suspense fallback={<Spinner />}>
              <LogSidebar
                entries={pipeline.entries}
                interimText={pipeline.interimText}
                activeId={pipeline.activeId}
                onEntryHover={onEntry}
                onEntryClick={(id: string) => {
                  onEntry(id);
                  focusFn.current?.(id);
                }}
                onSidebarToggle={() => setSideOpen(false)}
                onImport={pipeline.handleImport}
                importing={pipeline.importing}
                importProgress={pipeline.importProgress}
                resetKey={resetKey}
                boardKind={boardKind}
                boardId={activeBoardId}
              />
            </Suspense>
        }
      >
        <Suspense fallback={<Spinner />}>
          <LiveCanvasLazy
            activeBoardId={activeBoardId}
            savedViewport={activeSnapshot?.boardViewport}
            activeLogId={pipeline.activeId}
            onNodeHover={(id) => pipeline.setActiveId(id)}
            onNodeSelect={(id) => pipeline.setActiveId(id)}
            onFocusNodeReady={(fn) => (focusFn.current = fn)}
            onExportPngReady={(fn) => (pngFn.current = fn)}
            onViewportSnapshotReady={(fn) => (viewportFn.current = fn)}
            onMilestoneReached={onMilestone}
            canvasMode={canvasMode}
            onCanvasModeChange={setCanvasMode}
            isRecording={isRecording}
            onStartRecord={startRecording}
            onStopRecord={stopFromView}
            recordingError={pipeline.recordingState === "error"}
            recordingPhase={recordingPhase}
            isAnalyzing={pipeline.isAnalyzing}
            audioLevelRef={pipeline.audioLevelRef}
            interimText={pipeline.interimText}
            hasStartedRecording={!!activeSnapshot?.hasStartedRecording}
            takoAnnouncement={announcement}
          />
        </Suspense>
        <ModelErrorNotice error={pipeline.aiErrorMsg} onOpenSettings={() => setSettingsShown(true)} />
      </SidebarLayout>
    );
  }

  return (
    <>
      {backgroundOn && <RippleBackground />}
      <div className="sr-only" role="status" aria-live="polite" aria-atomic="true">
        {screenReaderStatus({
          recordingError: pipeline.recordingState === "error" ? pipeline.errorMsg ?? "" : null,
          modelError: pipeline.aiErrorMsg ?? null,
          engineUnreachable,
          phase: recordingPhase,
        })}
      </div>
      {dev && <DevBadge />}
      <div className="tvo-app">
        {engineUnreachable && !engineBannerClosed && (
          <div className={dev ? "tvo-banner beside-dev" : "tvo-banner"} role="alert">
            <span className="tvo-banner-dot" />
            <span>AI エンジンに接続できません。ターミナルで ollama serve を実行して起動してください。</span>
            <button type="button" onClick={() => setEngineBannerClosed(true)}>
              閉じる
            </button>
          </div>
        )}
        <TabBar
          tabs={tabs}
          activeBoardId={activeBoardId}
          showHome={showHome || !activeBoard}
          recordingError={pipeline.recordingState === "error" ? pipeline.errorMsg ?? "" : null}
          recordingPhase={recordingPhase}
          isCelestial={!showHome && boardKind === "celestial"}
          aiStatus={warmingUp ? "loading" : engineUnreachable ? "unreachable" : "running"}
          onHome={() => setShowHome(true)}
          onTabClick={(id) => void ws.openBoard(id)}
          onTabClose={(id) => void ws.closeTab(id)}
          onCloseOthers={(id) => void ws.closeOthers(id)}
          onCloseAll={() => ws.closeAll()}
          onDeleteFromVault={(id) => void ws.deleteBoard(id)}
          onExportTab={exportJson}
          onDuplicate={(id) => void ws.duplicateBoard(id)}
          onRename={(id, name) => void ws.renameBoard(id, name)}
          onNewBoard={openNewBoard}
          onRetryRecording={startRecording}
          onExportJson={() => exportJson(activeBoardId)}
          onExportPng={exportPng}
          onOpenSettings={() => setSettingsShown(true)}
          onTogglePip={togglePip}
        />
        {notice && (
          <div className="tvo-notice" role="alert">
            <span>{notice}</span>
            <button type="button" onClick={() => setNotice(null)} aria-label="閉じる">
              ×
            </button>
          </div>
        )}
        <main className="tvo-main">{main}</main>
      </div>
      <Suspense fallback={null}>
        {paletteShown && <Palette commands={commands} onClose={() => setPaletteShown(false)} />}
        {onboardingShown && <Onboarding onClose={finishOnboarding} />}
        {newBoardShown && (
          <NewBoardModal
            onClose={() => setNewBoardShown(false)}
            onCreate={(kind: BoardKind) => {
              setNewBoardShown(false);
              void ws.createBoard(kind);
            }}
          />
        )}
        {settingsShown && (
          <Settings
            speechNotice={speechNotice}
            onClose={() => {
              setSettingsShown(false);
              setSpeechNotice(undefined);
            }}
          />
        )}
        {tuningShown && <Tuning onClose={() => setTuningShown(false)} />}
        {shortcutsShown && <Shortcuts onClose={() => setShortcutsShown(false)} />}
      </Suspense>
      {confirmDialog}
      <style>{ROOT_STYLE}</style>
    </>
  );
}

const ROOT_STYLE = `
@keyframes recPulse { 0%, 100% { opacity: 1 } 50% { opacity: 0.2 } }
@keyframes livePulse { 0%, 100% { opacity: 1 } 50% { opacity: 0.3 } }
@keyframes recRingPulse { 0%, 100% { opacity: 1 } 50% { opacity: 0.35 } }
.tvo-log-entry:hover .tvo-log-board-toggle { opacity: 1 !important; }
`;
