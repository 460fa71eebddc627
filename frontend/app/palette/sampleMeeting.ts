// The built-in sample meeting and the graph it becomes.
import type { GraphEdge, GraphNode, LogEntry, NodeTrigger } from "../../model/types";

export interface SampleRow {
  id: string;
  spokenText: string;
  nodeLabel: string;
  trigger: NodeTrigger | null;
  parentId: string | null;
}

const row = (id: string, spokenText: string, nodeLabel: string, trigger: NodeTrigger | null, parentId: string | null): SampleRow => ({
  id,
  spokenText,
  nodeLabel,
  trigger,
  parentId,
});

export const SAMPLE_SCRIPT: readonly SampleRow[] = [
  row("s1", "では始めましょう。今日はAIレコメンド機能のQ3リリース計画を決めたいと思います", "AIレコメンド機能 — Q3リリース計画", "anchor", null),
  row("s2", "開発進捗を共有します。バックエンドは90%完成、フロントエンドがまだ60%です", "BE 90% / FE 60% 完成", null, "s1"),
  row("s3", "ユーザーテストはまだ始まっていないんですか？", "ユーザーテスト未着手", "contrast", "s2"),
  row("s4", "テスターの確保が遅れていて、来週から開始予定です。2週間はかかりそう", "テスト開始：来週〜 / 期間2週間", null, "s3"),
  row("s5", "Q3末リリースは正直厳しいと思う。バッファが2週間しかない", "Q3末リリースは綱渡り", "contrast", "s2"),
  row("s6", "競合のBetterAppが先週、同機能をリリースしました。SNSでも話題になっています", "競合がすでにリリース済み", "contrast", "s1"),
  row("s7", "それは知らなかった。早めに出さないとファーストムーバーアドバンテージを取られますね", "ファーストムーバー優位を失うリスク", "contrast", "s6"),
  row("s8", "品質を犠牲にするのは避けたい。バグが多いとむしろユーザー離れが加速する", "品質低下 → ユーザー離脱リスク", "contrast", "s5"),
  row("s9", "段階的リリースはどうでしょう。まず上位10%のユーザーに先行公開して様子を見る", "段階的リリース案（10%先行）", "branch", "s5"),
  row("s10", "モニタリングチームを強化して、問題をすぐ検知できる体制にすれば安全に進められる", "モニタリング強化でリスク低減", null, "s9"),
  row("s11", "その間にFEの残り40%を並行開発して、全体展開のクオリティを上げられる", "FE残工数を並行で完成", null, "s9"),
  row("s12", "いいと思います。8月末に10%先行、問題なければ9月末に全体展開という2フェーズで", "8月末10%先行 → 9月末全体展開", "summary", "s9"),
  row("s13", "まとめます。リリース方針と次のアクションを確認しましょう", "次のアクション", "anchor", "s1"),
  row("s14", "来週からユーザーテストを開始。8月3週目には結果をレビューします", "ユーザーテスト：来週スタート", "summary", "s13"),
  row("s15", "PMから告知文と先行ユーザーへの案内メールを今週中に準備します", "告知・案内メール準備（今週中）", "summary", "s13"),
  row("s16", "次のMTGは来週木曜に進捗確認。FEの完成度と問題があれば共有してください", "次回MTG：来週木曜", "summary", "s13"),
];

const STROKES: Record<NodeTrigger, string> = {
  contrast: "var(--node-contrast-border)",
  summary: "var(--node-summary-border)",
  branch: "var(--node-branch-border)",
  anchor: "var(--border-strong)",
};

/**
 * Nodes, edges and log of the script, before layout. The nodes carry `now` as their update
 * time, so that the layout draws them as the tree the rows make rather than as drift.
 */
export function buildSampleGraph(
  script: readonly SampleRow[] = SAMPLE_SCRIPT,
  now: number = Date.now(),
): { nodes: GraphNode[]; edges: GraphEdge[]; entries: LogEntry[] } {
  const nodeIdOf = new Map(script.map((r, i) => [r.id, `sample-node-${i + 1}`]));
  const nodes: GraphNode[] = script.map((r) => ({
    id: nodeIdOf.get(r.id)!,
    type: "tessivoNode",
    position: { x: 0, y: 0 },
    data: { label: r.nodeLabel, trigger: r.trigger, lockedByUser: false, logId: r.id, utteranceId: r.id, updatedAt: now },
  }));
  const edges: GraphEdge[] = [];
  for (const r of script) {
    const parent = r.parentId ? nodeIdOf.get(r.parentId) : undefined;
    if (!parent) continue;
    const child = nodeIdOf.get(r.id)!;
    edges.push({
      id: `e-${parent}-${child}`,
      source: parent,
      target: child,
      sourceHandle: "bottom",
      targetHandle: "top",
      style: {
        stroke: r.trigger ? STROKES[r.trigger] : "var(--border-strong)",
        strokeWidth: r.trigger ? 1.5 : 1,
        opacity: r.trigger ? 1 : 0.5,
      },
    });
  }
  const entries: LogEntry[] = script.map((r) => ({ id: r.id, text: r.spokenText, trigger: r.trigger, nodeIds: [nodeIdOf.get(r.id)!] }));
  return { nodes, edges, entries };
}
