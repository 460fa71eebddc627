// The front end's root: the workspace, its hooks, and which view fills the window.
import { useRef } from "react";
import { screenReaderStatus } from "../ui/announcements";
import { DevBadge } from "./chrome/DevBadge";
import { BoardView } from "./root/views/BoardView";
import { RootDialogs } from "./root/views/RootDialogs";
import type { HeldPress } from "./root/startup/heldPress";
import { RootHome } from "./root/views/RootHome";
import { RootTabBar } from "./root/views/RootTabBar";
import { EngineBanner, StartingScreen, WorkspaceNotices } from "./root/views/RootNotices";
import { RootPip } from "./root/views/RootPip";
import { useDrawnViewHandover } from "./root/startup/useDrawnViewHandover";
import { useRoot } from "./root/useRoot";
import { RippleBackground } from "../ui/RippleBackground";
import type { StartupFound } from "./workspace/startup";

/** `found`: start-up's reads, in already, when they land on the empty vault's home view that the
 *  page's entry drew; the first render is then that view. `pressed`: gives the press held on a view
 *  the entry drew, made again on the root's own view once it is up. */
export function AppRoot({ found, pressed }: { found?: StartupFound; pressed?: () => HeldPress | null }) {
  const { workspace, layout, notices, overlays, dev, start, session } = useRoot(found);
  const { ws, boardKind, activeBoardId } = workspace;
  const { homeShown, togglePip } = layout;
  const { dialogs } = overlays;
  const { pipeline, phase } = session;
  const graphShown = start.ready && !homeShown && !layout.pip && boardKind !== "transcript" && boardKind !== "celestial";
  const app = useRef<HTMLDivElement>(null);
  useDrawnViewHandover(start.ready, graphShown, app, pressed);
  if (!start.ready) return <StartingScreen />;
  if (layout.pip) return <RootPip session={session} onExit={togglePip} />;

  const recordingError = pipeline.recordingState === "error" ? (pipeline.errorMsg ?? "") : null;
  const engineUnreachable = start.engineReached === false;
  const openSettings = () => dialogs.open("settings");
  return (
    <>
      {layout.backgroundOn && <RippleBackground />}
      <RootStatus text={screenReaderStatus({ recordingError, modelError: pipeline.aiErrorMsg ?? null, engineUnreachable, phase })} />
      {dev && <DevBadge />}
      <div className="tvo-app" ref={app}>
        {/* Never behind the first-run dialog, whose own engine row speaks for the engine. */}
        {notices.engineNotice.shown && !start.onboardingShown && (
          <EngineBanner kind={notices.engineNotice.shown} besideDev={dev} onClose={notices.engineNotice.dismiss} />
        )}
        <RootTabBar
          ws={ws}
          tabs={workspace.tabs}
          activeBoardId={activeBoardId}
          showHome={homeShown}
          recordingError={recordingError}
          recordingPhase={phase}
          isCelestial={!layout.showHome && boardKind === "celestial"}
          aiStatus={start.warmingUp ? "loading" : engineUnreachable ? "unreachable" : "running"}
          onHome={layout.goHome}
          onNewBoard={() => dialogs.open("newBoard")}
          onRetryRecording={session.startRecording}
          onExportPng={overlays.exportPng}
          onOpenSettings={openSettings}
          onTogglePip={togglePip}
        />
        <WorkspaceNotices notices={notices} />
        <main className="tvo-main">
          {homeShown ? (
            <RootHome
              ws={ws}
              boards={workspace.boards}
              openTabIds={workspace.openTabIds}
              vaultPath={start.vaultFolder}
              previews={workspace.previews}
              isDev={dev}
              onNewBoard={() => dialogs.open("newBoard")}
              vaultFailure={start.vaultFailure}
              onChooseVault={start.chooseVault}
            />
          ) : (
            <BoardView
              kind={boardKind}
              boardId={activeBoardId}
              snapshot={workspace.activeSnapshot}
              session={session}
              canvasMode={layout.canvasMode}
              setCanvasMode={layout.setCanvasMode}
              sideOpen={layout.sideOpen}
              setSideOpen={layout.setSideOpen}
              onOpenSettings={openSettings}
            />
          )}
        </main>
      </div>
      <RootDialogs
        dialogs={dialogs}
        commands={overlays.commands}
        onboardingShown={start.onboardingShown}
        finishOnboarding={start.finishOnboarding}
        createBoard={(kind) => void ws.createBoard(kind)}
      />
      {overlays.confirmDialog}{overlays.quitDialog}
    </>
  );
}

/** What a screen reader says of the recording and the engines. */
function RootStatus({ text }: { text: string }) {
  return (
    <div className="sr-only" role="status" aria-live="polite" aria-atomic="true">
      {text}
    </div>
  );
}
