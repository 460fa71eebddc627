// The static shortcut reference.
export interface ShortcutItem {
  key: string;
  label: string;
}

export const SHORTCUT_GROUPS: readonly { title: string; items: readonly ShortcutItem[] }[] = [
  { title: "録音", items: [{ key: "Ctrl + K", label: "コマンドパレットを開く" }] },
  {
    title: "キャンバス",
    items: [
      { key: "V", label: "選択ツール" },
      { key: "H", label: "移動ツール（Hand）" },
      { key: "N", label: "ノードを追加" },
      { key: "Delete / Backspace", label: "選択ノード・エッジを削除" },
      { key: "Enter", label: "ノードを編集" },
      { key: "Escape", label: "編集を終了" },
      { key: "Ctrl + A", label: "すべて選択" },
      { key: "Scroll", label: "ズームイン・アウト" },
      { key: "Space + Drag", label: "キャンバスをパン" },
    ],
  },
  {
    title: "ボード管理",
    items: [
      { key: "Ctrl + T", label: "新しいボードを作成" },
      { key: "Ctrl + W", label: "現在のボードを閉じる" },
      { key: "Ctrl + E", label: "JSON エクスポート" },
      { key: "Ctrl + ,", label: "設定を開く" },
    ],
  },
  {
    title: "その他",
    items: [
      { key: "?", label: "このショートカット一覧を表示" },
      { key: "Shift + D", label: "デバッグパネルを開く（開発用）" },
      { key: "Escape", label: "モーダルを閉じる" },
    ],
  },
];

/** Key caps of one entry: split at " + ". */
export function keyCaps(key: string): string[] {
  return key.split(" + ");
}
