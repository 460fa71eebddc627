// The tab bar wired to the workspace's board operations.
import type { BoardMeta } from "../../../model/types";
import { TabBar, type TabBarProps } from "../../chrome/TabBar";
import type { Workspace } from "../../workspace/workspace";
import { exportJson } from "./useRootCommands";

export interface RootTabBarProps extends Pick<TabBarProps, "showHome" | "recordingError" | "recordingPhase" | "isCelestial" | "aiStatus"> {
  ws: Workspace;
  tabs: BoardMeta[];
  activeBoardId: string;
  onHome: () => void;
  onNewBoard: () => void;
  onRetryRecording: () => void;
  onExportPng: () => void;
  onOpenSettings: () => void;
  onTogglePip: () => void;
}

export function RootTabBar({ ws, ...p }: RootTabBarProps) {
  return (
    <TabBar
      {...p}
      onTabClick={(id) => void ws.openBoard(id)}
      onTabClose={(id) => void ws.closeTab(id)}
      onCloseOthers={(id) => void ws.closeOthers(id)}
      onCloseAll={() => ws.closeAll()}
      onDeleteFromVault={(id) => void ws.deleteBoard(id)}
      onExportTab={exportJson}
      onDuplicate={(id) => void ws.duplicateBoard(id)}
      onRename={(id, name) => void ws.renameBoard(id, name)}
      onExportJson={() => exportJson(p.activeBoardId)}
    />
  );
}
