// The home view's header: greeting and count, search, view mode, the vault folder and "+ 新規".
import type { RefObject } from "react";
import type { BoardKind } from "../../model/types";
import { openPath, revealInFinder } from "../../platform/opener";
import { IconFolder, IconGrid, IconList, IconSearch } from "../../ui/icons";
import { MascotFigure } from "../../ui/MascotFigure";
import { modHint } from "../../ui/modKey";
import type { BoardKindInfo } from "./boardKinds";
import { NewBoardButton } from "./NewBoardButton";
import type { ViewMode } from "./useViewMode";

export interface HomeHeaderProps {
  hello: string;
  count: number;
  query: string;
  onQuery: (query: string) => void;
  searchRef: RefObject<HTMLInputElement | null>;
  mode: ViewMode;
  onToggleMode: () => void;
  vaultPath: string | null;
  kinds: readonly BoardKindInfo[];
  onNewBoard: () => void;
  onCreate: (kind: BoardKind) => void;
}

export function HomeHeader(props: HomeHeaderProps) {
  const { vaultPath, mode } = props;
  const revealVault = () => {
    if (!vaultPath) return;
    revealInFinder(vaultPath).catch(() => openPath(vaultPath).catch(() => {}));
  };
  return (
    <header className="tvo-home-header">
      <div className="tvo-home-hello">
        <MascotFigure size={36} />
        <div>
          <div className="tvo-home-greeting">{props.hello}</div>
          <div className="ts-caption">{props.count} ボード</div>
        </div>
      </div>
      <label className="tvo-search tvo-glass">
        <IconSearch size={15} />
        <input ref={props.searchRef} value={props.query} placeholder="ボードを検索..." onChange={(e) => props.onQuery(e.target.value)} aria-label="ボードを検索" />
        <kbd>{modHint("K")}</kbd>
      </label>
      <button
        type="button"
        className="tvo-circle-btn tvo-glass"
        aria-label="表示モード切り替え"
        title={mode === "grid" ? "リスト表示に切り替え" : "グリッド表示に切り替え"}
        onClick={props.onToggleMode}
      >
        {mode === "grid" ? <IconList size={17} /> : <IconGrid size={17} />}
      </button>
      {vaultPath && (
        <button
          type="button"
          className="tvo-circle-btn tvo-glass"
          aria-label="保存先フォルダをファイルマネージャで開く"
          title={`ファイルマネージャで開く: ${vaultPath}`}
          onClick={revealVault}
        >
          <IconFolder size={17} />
        </button>
      )}
      <NewBoardButton kinds={props.kinds} onNewBoard={props.onNewBoard} onCreate={props.onCreate} />
    </header>
  );
}
