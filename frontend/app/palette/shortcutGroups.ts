// The static shortcut reference, with ⌘ shown as Ctrl off macOS.
export interface ShortcutItem {
  key: string;
  label: string;
}

export const SHORTCUT_GROUPS: readonly { title: string; items: readonly ShortcutItem[] }[] = [
  { title: "録音", items: [{ key: "⌘ K", label: "コマンドパレットを開く" }] },
  {
    title: "キャンバス",
    items: [
      { key: "V", label: "選択ツール" },
      { key: "H", label: "移動ツール（Hand）" },
      { key: "N", label: "ノードを追加" },
      { key: "Delete / Backspace", label: "選択ノード・エッジを削除" },
      { key: "Enter", label: "ノードを編集" },
      { key: "Escape", label: "編集を終了" },
      { key: "⌘ A", label: "すべて選択" },
      { key: "Scroll", label: "ズームイン・アウト" },
      { key: "Space + Drag", label: "キャンバスをパン" },
    ],
  },
  {
    title: "ボード管理",
    items: [
      { key: "⌘ T", label: "新しいボードを作成" },
      { key: "⌘ W", label: "現在のボードを閉じる" },
      { key: "⌘ E", label: "JSON エクスポート" },
      { key: "⌘ ,", label: "設定を開く" },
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

/** Key caps of one entry: split at " + "; "⌘ X" becomes "Ctrl", "X" off macOS. */
export function keyCaps(key: string, mac: boolean): string[] {
  const shown = !mac && key.startsWith("⌘ ") ? `Ctrl + ${key.slice(2)}` : key;
  return shown.split(" + ");
}
