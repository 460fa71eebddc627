// Label templates: lift a term out of the sentence and put it into a fixed frame.

export interface LabelRule {
  /** One capture group, the term (absent on the fixed frames). */
  pattern: RegExp;
  /** The label for the match; the fixed frames ignore the term. */
  label: (term: string | undefined) => string;
}

const framed = (pattern: RegExp, frame: string): LabelRule => ({
  pattern,
  label: (term) => `${(term ?? "").trim()}${frame}`,
});
const fixed = (pattern: RegExp, text: string): LabelRule => ({ pattern, label: () => text });

/** Tried in this order; the first whose pattern occurs gives the label. */
export const LABEL_RULES: readonly LabelRule[] = [
  fixed(/レポート.*(?:センス|意見).*(?:出る|分かる)/, "レポートには人それぞれの意見やセンスが出る"),
  fixed(
    /(?:二重|整形).*(?:10分|短時間).*(?:数万|低コスト)|(?:10分|短時間).*(?:二重|整形).*(?:数万|低コスト)/,
    "二重整形が短時間かつ低コストでできる",
  ),
  fixed(/コンプレックス.*心/, "コンプレックスが心に影響する"),
  fixed(/生活感.*(?:なく|持てない|なくなっちゃう)/, "地方だと生活感が持てない不安がある"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が気になる/, "が気になる"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,}).{0,12}他が入らない/, "は他が入らない"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})の方が確実/, "の方が確実"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})は?簡単/, "は簡単"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})は?二段/, "は二段"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,}生活したこと)しかない/, "しかない"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})は?安い/, "は安い"),
  framed(/(?<![てばでと])([一-龠ァ-ヶA-Za-z0-9]{2,})が(?:いい|良い)ね(?:$|[、。\s])/, "が良さそう"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が入った/, "が入った話"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})だけ.*イメージ/, "だけのイメージ"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})というイメージ/, "というイメージ"),
  {
    pattern: /([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})?.*(?:10分|短時間).*(?:数万|低コスト|簡単)/,
    label: (term) => (term === undefined ? "短時間で低コストでできる" : `${term.trim()}は短時間で低コスト`),
  },
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を希望(?:する|だ)/, "を希望する"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})しかしていない/, "しかしていない"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が重要/, "が重要"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が見える/, "が見える"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が出る/, "が出る"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})できる/, "できる"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を優先(?:したい|する)/, "を優先したい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})は後回し/, "は後回しでよい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を先に入れたい/, "を先に入れたい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を揃えておきたい/, "を揃えておきたい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が分からない/, "が分からない"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を減らしたい/, "を減らしたい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})をまとめ(?:たい|る)/, "をまとめたい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})しやすくしたい/, "しやすくしたい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を避け(?:たい|る)/, "を避けたい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})が育ってほしい/, "が育ってほしい"),
  framed(/([一-龠ぁ-んァ-ヶA-Za-z0-9]{2,})を評価したい/, "を評価したい"),
];
