// The home view: every board of the vault, to find, open, create, rename,
// duplicate, export, reveal and delete, singly or several at once.
import { useCallback, useMemo, useRef, useState } from "react";
import type { BoardKind, BoardMeta } from "../../model/types";
import { revealInFinder } from "../../platform/opener";
import { join } from "../../platform/path";
import { ContextMenu } from "../../ui/ContextMenu";
import type { MenuItem } from "../../ui/menuTypes";
import type { BoardPreview } from "../workspace/previews";
import { BoardCard, BoardListRow } from "./BoardItem";
import { selectionItems, singleBoardItems, type BoardActions } from "./boardMenus";
import { visibleBoardKinds } from "./boardKinds";
import { HomeHeader } from "./HomeHeader";
import { HomeHero } from "./HomeHero";
import { VaultFailure } from "./VaultFailure";
import { SelectionBar } from "./SelectionBar";
import { useHomeKeys } from "./useHomeKeys";
import { useRubberBand } from "./useRubberBand";
import { useViewMode } from "./useViewMode";
import { greeting } from "./relativeTime";
import { clickBoard, filterBoards, sortBoards, type Selection } from "./selection";
import { FIRST_CARDS, useSeenItems } from "./useSeenItems";

export { HOME_VIEW_KEY } from "./useViewMode";

export interface HomeViewProps {
  boards: BoardMeta[];
  openTabIds: string[];
  vaultPath: string | null;
  previews: Record<string, BoardPreview>;
  isDev: boolean;
  boardPathOf: (id: string) => string | null;
  onOpen: (id: string) => void;
  onNewBoard: () => void;
  onCreate: (kind: BoardKind) => void;
  onRename: (id: string, name: string) => void;
  onDuplicate: (id: string) => void;
  onExport: (id: string) => void;
  onDelete: (id: string) => void;
  /** Why the vault folder cannot be opened or listed: shown instead of the boards. */
  vaultFailure?: string | null;
  onChooseVault?: () => void;
}

const EMPTY: Selection = { selected: new Set(), anchor: null };

// eslint-disable-next-line max-lines-per-function -- one view: the selection, renaming and menu are state its parts share
export function HomeView(props: HomeViewProps) {
  const { boards, vaultPath } = props;
  const [query, setQuery] = useState("");
  const [mode, toggleMode] = useViewMode();
  const [sel, setSel] = useState<Selection>(EMPTY);
  const [renaming, setRenaming] = useState<{ id: string; text: string } | null>(null);
  const [menu, setMenu] = useState<{ x: number; y: number; items: MenuItem[] } | null>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const now = Date.now();
  const hello = greeting(new Date().getHours());
  const kinds = visibleBoardKinds(props.isDev);

  const shown = useMemo(() => filterBoards(sortBoards(boards), query), [boards, query]);
  const shownIds = useMemo(() => shown.map((b) => b.id), [shown]);
  const openSet = useMemo(() => new Set(props.openTabIds), [props.openTabIds]);
  const allSelected = sel.selected.size > 0 && boards.every((b) => sel.selected.has(b.id));

  const setSelection = useCallback((s: Selection) => setSel(s.selected.size === 0 ? EMPTY : s), []);

  useHomeKeys(searchRef, () => setQuery(""), sel.selected.size > 0 ? () => setSel(EMPTY) : null);

  const revealBoard = (id: string) => {
    if (!vaultPath) return;
    const rel = props.boardPathOf(id);
    revealInFinder(rel ? join(vaultPath, rel) : vaultPath).catch(() => {});
  };

  const startRename = (b: BoardMeta) => setRenaming({ id: b.id, text: b.name });
  const commitRename = () => {
    if (!renaming) return;
    const t = renaming.text.trim();
    if (t) props.onRename(renaming.id, t);
    setRenaming(null);
  };

  const actions: BoardActions = {
    rename: startRename,
    duplicate: props.onDuplicate,
    reveal: revealBoard,
    canReveal: !!vaultPath,
    exportBoard: props.onExport,
    remove: props.onDelete,
    canRemove: boards.length > 1,
  };
  const singleItems = (b: BoardMeta) => singleBoardItems(b, actions);
  const dropdownItems = (b: BoardMeta): MenuItem[] => singleItems(b).filter((i) => !("separator" in i));

  const deleteSelected = () => {
    for (const id of sel.selected) props.onDelete(id);
    setSel(EMPTY);
  };
  const exportSelected = () => {
    for (const id of sel.selected) props.onExport(id);
  };

  const onContextMenu = (e: React.MouseEvent, b: BoardMeta) => {
    e.preventDefault();
    const multi = sel.selected.size > 1 && sel.selected.has(b.id);
    const items = multi
      ? selectionItems(sel.selected.size, allSelected, { exportAll: exportSelected, removeAll: deleteSelected, clear: () => setSel(EMPTY) })
      : singleItems(b);
    setMenu({ x: e.clientX, y: e.clientY, items });
  };

  const onItemClick = (e: React.MouseEvent, index: number) => {
    if (renaming?.id === shownIds[index]) return;
    const out = clickBoard(shownIds, index, sel, { shift: e.shiftKey, meta: e.metaKey || e.ctrlKey });
    if (out.kind === "open") props.onOpen(out.id);
    else setSelection(out.selection);
  };

  const { band, onPointerDown, onPointerMove, endBand } = useRubberBand(scrollRef, sel, setSelection);
  const seen = useSeenItems(scrollRef, `${mode}|${shownIds.join(",")}`);
  const item = (b: BoardMeta, index: number) => {
    if (index >= FIRST_CARDS && !seen.has(b.id)) {
      const slot = mode === "grid" ? "tvo-board-slot" : "tvo-board-row-slot";
      return <div key={b.id} className={slot} data-board-item={b.id} data-board-slot={b.id} aria-hidden="true" />;
    }
    const common = {
      board: b,
      preview: props.previews[b.id],
      isOpen: openSet.has(b.id),
      selected: sel.selected.has(b.id),
      renaming: renaming?.id === b.id,
      renameText: renaming?.id === b.id ? renaming.text : b.name,
      onRenameText: (t: string) => setRenaming({ id: b.id, text: t }),
      onRenameCommit: commitRename,
      onRenameCancel: () => setRenaming(null),
      onClick: (e: React.MouseEvent) => onItemClick(e, index),
      onDoubleClick: () => startRename(b),
      onContextMenu: (e: React.MouseEvent) => onContextMenu(e, b),
      menuItems: dropdownItems(b),
      now,
    };
    return mode === "grid" ? <BoardCard key={b.id} {...common} /> : <BoardListRow key={b.id} {...common} />;
  };

  return (
    <div
      ref={scrollRef}
      className={"tvo-home" + (band ? " banding" : "")}
      aria-label="ホーム — ボード一覧"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={endBand}
      onPointerCancel={endBand}
    >
      <div className="tvo-home-inner">
        {props.vaultFailure ? (
          <VaultFailure text={props.vaultFailure} onChoose={props.onChooseVault} />
        ) : boards.length === 0 ? (
          <HomeHero hello={hello} kinds={kinds} onCreate={props.onCreate} />
        ) : (
          <>
            <HomeHeader
              hello={hello}
              count={boards.length}
              query={query}
              onQuery={setQuery}
              searchRef={searchRef}
              mode={mode}
              onToggleMode={toggleMode}
              vaultPath={vaultPath}
              kinds={kinds}
              onNewBoard={props.onNewBoard}
              onCreate={props.onCreate}
            />

            {sel.selected.size > 0 && (
              <SelectionBar
                count={sel.selected.size}
                allSelected={allSelected}
                onExport={exportSelected}
                onDelete={deleteSelected}
                onCancel={() => setSel(EMPTY)}
              />
            )}

            {shown.length === 0 ? (
              <div className="tvo-no-match">"{query}" に一致するボードはありません</div>
            ) : mode === "grid" ? (
              <div className="tvo-board-grid">{shown.map(item)}</div>
            ) : (
              <div className="tvo-board-list tvo-glass">{shown.map(item)}</div>
            )}
          </>
        )}
      </div>
      {band && band.right - band.left + (band.bottom - band.top) > 0 && (
        <div
          className="tvo-band"
          style={{ left: band.left, top: band.top, width: band.right - band.left, height: band.bottom - band.top }}
        />
      )}
      {menu && <ContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={() => setMenu(null)} />}
    </div>
  );
}
