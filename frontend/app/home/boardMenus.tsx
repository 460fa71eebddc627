// The menu rows of one board and of a selection of several.
import type { BoardMeta } from "../../model/types";
import { IconCopy, IconDownload, IconEdit, IconFolder, IconTrash } from "../../ui/icons";
import type { MenuItem } from "../../ui/menuTypes";

export interface BoardActions {
  rename: (b: BoardMeta) => void;
  duplicate: (id: string) => void;
  reveal: (id: string) => void;
  canReveal: boolean;
  exportBoard: (id: string) => void;
  remove: (id: string) => void;
  /** The vault keeps at least one board. */
  canRemove: boolean;
}

export function singleBoardItems(b: BoardMeta, a: BoardActions): MenuItem[] {
  return [
    { label: "リネーム", icon: <IconEdit />, onClick: () => a.rename(b) },
    { label: "複製", icon: <IconCopy />, onClick: () => a.duplicate(b.id) },
    { label: "ファイルマネージャで開く", icon: <IconFolder />, onClick: () => a.reveal(b.id), disabled: !a.canReveal },
    { label: "JSON エクスポート", icon: <IconDownload />, onClick: () => a.exportBoard(b.id) },
    { separator: true },
    { label: "削除", icon: <IconTrash />, danger: true, disabled: !a.canRemove, onClick: () => a.remove(b.id) },
  ];
}

export function selectionItems(count: number, allSelected: boolean, on: { exportAll: () => void; removeAll: () => void; clear: () => void }): MenuItem[] {
  return [
    { hint: `${count} 件選択中` },
    { label: "JSON エクスポート", icon: <IconDownload />, onClick: on.exportAll },
    { label: "削除", icon: <IconTrash />, danger: true, disabled: allSelected, onClick: on.removeAll },
    { label: "選択を解除", onClick: on.clear },
  ];
}
