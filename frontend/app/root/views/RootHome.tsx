// The home view wired to the workspace's board operations.
import type { BoardMeta } from "../../../model/types";
import { HomeView } from "../../home/HomeView";
import type { BoardPreview } from "../../workspace/previews";
import { boardPathOf } from "../../workspace/vaultPort";
import type { Workspace } from "../../workspace/workspace";
import { exportJson } from "./useRootCommands";

export interface RootHomeProps {
  ws: Workspace;
  boards: BoardMeta[];
  openTabIds: string[];
  vaultPath: string | null;
  previews: Record<string, BoardPreview>;
  isDev: boolean;
  onNewBoard: () => void;
  vaultFailure: string | null;
  onChooseVault: () => void;
}

export function RootHome({ ws, ...p }: RootHomeProps) {
  return (
    <HomeView
      {...p}
      boardPathOf={boardPathOf}
      onOpen={(id) => void ws.openBoard(id)}
      onCreate={(kind) => void ws.createBoard(kind)}
      onRename={(id, name) => void ws.renameBoard(id, name)}
      onDuplicate={(id) => void ws.duplicateBoard(id)}
      onExport={exportJson}
      onDelete={(id) => void ws.deleteBoard(id)}
    />
  );
}
