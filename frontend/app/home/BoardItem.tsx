import { useEffect, useRef } from "react";
import type { BoardMeta } from "../../model/types";
import { DropdownMenu } from "../../ui/DropdownMenu";
import type { MenuItem } from "../../ui/menuTypes";
import type { BoardPreview } from "../workspace/previews";
import { BoardBadge, KindChip } from "./KindIcon";
import { BoardPreviewText, listPreviewText } from "./BoardPreviewText";
import { kindStyle } from "./boardKinds";
import { relativeTime } from "./relativeTime";

export interface BoardItemProps {
  board: BoardMeta;
  preview: BoardPreview | undefined;
  isOpen: boolean;
  selected: boolean;
  renaming: boolean;
  renameText: string;
  onRenameText: (t: string) => void;
  onRenameCommit: () => void;
  onRenameCancel: () => void;
  onClick: (e: React.MouseEvent) => void;
  onDoubleClick: () => void;
  onContextMenu: (e: React.MouseEvent) => void;
  menuItems: MenuItem[];
  now: number;
}

function RenameField(p: Pick<BoardItemProps, "renameText" | "onRenameText" | "onRenameCommit" | "onRenameCancel">) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  return (
    <input
      ref={ref}
      className="tvo-rename-field"
      value={p.renameText}
      aria-label="ボード名"
      onChange={(e) => p.onRenameText(e.target.value)}
      onBlur={p.onRenameCommit}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.nativeEvent.isComposing || e.keyCode === 229) return;
        if (e.key === "Enter") p.onRenameCommit();
        else if (e.key === "Escape") p.onRenameCancel();
      }}
    />
  );
}

export function BoardCard(p: BoardItemProps) {
  const st = kindStyle(p.board.kind);
  return (
    <div
      className={"tvo-board-card" + (p.selected ? " selected" : p.isOpen ? " open" : "")}
      data-board-item={p.board.id}
      role="button"
      tabIndex={0}
      style={{ "--kind-glow": st.glow } as React.CSSProperties}
      onClick={p.onClick}
      onDoubleClick={p.onDoubleClick}
      onContextMenu={p.onContextMenu}
      onKeyDown={(e) => {
        if (e.key === "Enter" && !p.renaming && e.target === e.currentTarget) p.onClick(e as unknown as React.MouseEvent);
      }}
    >
      <div className="tvo-card-top">
        <BoardBadge kind={p.board.kind} emoji={p.board.emoji} />
        <KindChip kind={p.board.kind} />
        {p.isOpen && <span className="tvo-open-dot" title="開いている" />}
        <span className="tvo-card-menu">
          <DropdownMenu items={p.menuItems} buttonSize={26} label="ボードのメニュー" />
        </span>
      </div>
      <div className="tvo-card-name">
        {p.renaming ? <RenameField {...p} /> : <span className="tvo-ellipsis">{p.board.name}</span>}
      </div>
      <div className="tvo-card-preview">
        <BoardPreviewText kind={p.board.kind} preview={p.preview} />
      </div>
      <div className="tvo-card-time">{relativeTime(p.board.updatedAt || p.board.createdAt, p.now)}</div>
    </div>
  );
}

export function BoardListRow(p: BoardItemProps) {
  const pv = listPreviewText(p.board.kind, p.preview);
  return (
    <div
      className={"tvo-board-row" + (p.selected ? " selected" : p.isOpen ? " open" : "")}
      data-board-item={p.board.id}
      role="button"
      tabIndex={0}
      onClick={p.onClick}
      onDoubleClick={p.onDoubleClick}
      onContextMenu={p.onContextMenu}
    >
      <BoardBadge kind={p.board.kind} emoji={p.board.emoji} />
      <div className="tvo-row-name">
        {p.renaming ? <RenameField {...p} /> : <span className="tvo-ellipsis">{p.board.name}</span>}
        <KindChip kind={p.board.kind} />
        {p.isOpen && <span className="tvo-open-dot" title="開いている" />}
      </div>
      <div className={"tvo-row-preview tvo-ellipsis" + (pv.dim ? " dim" : "")}>{pv.text}</div>
      <div className="tvo-row-time">{relativeTime(p.board.updatedAt || p.board.createdAt, p.now)}</div>
      <div className="tvo-row-menu">
        <DropdownMenu items={p.menuItems} buttonSize={26} label="ボードのメニュー" />
      </div>
    </div>
  );
}
