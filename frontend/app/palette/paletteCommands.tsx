// The palette's ten workspace commands, bound to the root's actions.
import { IconDownload, IconHome, IconPlus, IconReset, IconSample, IconSliders } from "../../ui/icons";
import { modHint } from "../../ui/modKey";
import type { PaletteCommand } from "./CommandPalette";

export interface PaletteActions {
  openNewBoard: () => void;
  toggleHome: () => void;
  startRecording: () => void;
  stopRecording: () => void;
  exportJson: () => void;
  exportPng: () => void;
  loadSample: () => void;
  resetBoard: () => void;
  openSettings: () => void;
  openShortcuts: () => void;
}

export function paletteCommands(a: PaletteActions): PaletteCommand[] {
  return [
    { id: "new-board", label: "新しいボードを作成", group: "ボード", icon: <IconPlus />, shortcut: modHint("T"), onExecute: a.openNewBoard },
    { id: "home", label: "ホームへ", description: "ボード一覧を表示", group: "ナビゲーション", icon: <IconHome />, onExecute: a.toggleHome },
    { id: "record-start", label: "録音を開始", group: "録音", icon: "🎙", onExecute: a.startRecording },
    { id: "record-stop", label: "録音を停止", group: "録音", icon: "⏹", onExecute: a.stopRecording },
    {
      id: "export",
      label: "ボードをエクスポート (JSON)",
      description: "JSON ファイルとして保存",
      group: "ボード",
      icon: <IconDownload />,
      shortcut: modHint("E"),
      onExecute: a.exportJson,
    },
    {
      id: "export-png",
      label: "ボードをエクスポート (PNG)",
      description: "キャンバスを画像として保存",
      group: "ボード",
      icon: <IconDownload />,
      onExecute: a.exportPng,
    },
    {
      id: "load-sample",
      label: "サンプルを読み込む",
      description: "現在のボードをサンプルに置き換え",
      group: "ボード",
      icon: <IconSample />,
      onExecute: a.loadSample,
    },
    { id: "reset-board", label: "ボードをリセット", description: "現在のボードをクリア", group: "ボード", icon: <IconReset />, onExecute: a.resetBoard },
    { id: "settings", label: "設定を開く", group: "アプリ", icon: <IconSliders />, shortcut: modHint(","), onExecute: a.openSettings },
    { id: "shortcuts", label: "キーボードショートカット", group: "アプリ", icon: "⌨️", shortcut: "?", onExecute: a.openShortcuts },
  ];
}
