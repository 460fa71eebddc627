// Meeting sentences for benchmarks: product, engineering and everyday talk.
export const MEETING_SENTENCES: readonly string[] = [
  "えーと、来週までに予算案の見直しを終わらせたい。しかし営業チームの人員が足りない",
  "そもそも今日のゴールは新料金プランの方針決めです",
  "料金は月額制と年額制の二つを用意したい",
  "あるいは従量課金という選択肢もある",
  "しかし従量課金は請求が複雑になる懸念があります",
  "つまり月額制と年額制で進めましょう",
  "営業チームの人員は足りないので、採用を強化する予定です",
  "Kubernetes の経験がほぼないので最初は2サービスに限定しよう",
  "モノリスだとデプロイ頻度が月1回に制限される",
  "DBのコネクションプールが枯渇していました",
  "このプロジェクトの予算をどうやって確保するかという点について話したいと思っていて",
  "新しいオンボーディングフローをクライアント全員に試してもらいたいという要望が強く出ている",
  "今後はオンボーディングの体験全体をクライアント企業ごとに細かく調整していく方針",
  "そうですね、決済画面のエラー率が高い",
  "はい",
  "なるほど",
  "UIの見直しが気になる",
  "技術的負債を先に解消しないと品質を担保できない",
  "来月のリリースに向けてテスト環境を整えておく必要があるとかそういう話をしていた",
  "ライブ中に線が横切ると途中経過が追いにくい",
];

/** `count` lines of a written meeting log, cycling through the sentences. */
export function meetingLog(count: number): string {
  return Array.from({ length: count }, (_, i) => MEETING_SENTENCES[i % MEETING_SENTENCES.length]).join("\n");
}
