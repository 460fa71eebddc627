// The bar over the boards while several are selected.
import { IconDownload, IconTrash } from "../../ui/icons";

export interface SelectionBarProps {
  count: number;
  /** Every board is selected: the vault keeps at least one, so delete is off. */
  allSelected: boolean;
  onExport: () => void;
  onDelete: () => void;
  onCancel: () => void;
}

export function SelectionBar({ count, allSelected, onExport, onDelete, onCancel }: SelectionBarProps) {
  return (
    <div className="tvo-selection-bar tvo-glass">
      <span className="tvo-selection-count">{count} 件選択中</span>
      <span className="ts-caption">Ctrl+Click で複数選択 · Shift+Click で範囲選択</span>
      <span style={{ flex: 1 }} />
      <button type="button" className="tvo-bar-btn" onClick={onExport}>
        <IconDownload size={14} /> エクスポート
      </button>
      <button type="button" className="tvo-bar-btn danger" disabled={allSelected} onClick={onDelete}>
        <IconTrash size={14} /> 削除
      </button>
      <button type="button" className="tvo-bar-btn" onClick={onCancel}>
        キャンセル
      </button>
    </div>
  );
}
