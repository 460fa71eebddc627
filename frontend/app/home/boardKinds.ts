import type { BoardKind } from "../../model/types";

export interface BoardKindInfo {
  kind: BoardKind;
  label: string;
  description: string;
  colour: string;
  devOnly?: boolean;
}

export const BOARD_KINDS: readonly BoardKindInfo[] = [
  { kind: "board", label: "グラフ", description: "会話を構造化して可視化", colour: "var(--accent)" },
  { kind: "transcript", label: "議事録", description: "リアルタイムで Markdown に整形", colour: "var(--accent-green)" },
  { kind: "celestial", label: "天体", description: "会話を天体として配置", colour: "var(--accent-yellow)", devOnly: true },
];

export function visibleBoardKinds(dev: boolean): BoardKindInfo[] {
  return BOARD_KINDS.filter((k) => dev || !k.devOnly);
}

export interface KindStyle {
  chip: string;
  colour: string;
  glow: string;
  icon: "lines" | "planet" | "graph";
}

export function kindStyle(kind: string): KindStyle {
  if (kind === "transcript") return { chip: "議事録", colour: "var(--accent-green)", glow: "rgba(34, 197, 94, 0.28)", icon: "lines" };
  if (kind === "celestial") return { chip: "天体", colour: "var(--accent-yellow)", glow: "rgba(255, 182, 72, 0.28)", icon: "planet" };
  return { chip: "グラフ", colour: "var(--accent)", glow: "rgba(108, 76, 255, 0.32)", icon: "graph" };
}
