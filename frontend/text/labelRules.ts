// Label templates: lift a term out of the sentence and put it into a fixed frame.

export interface LabelRule {
  /** One capture group, the term (absent on the fixed frames). */
  pattern: RegExp;
  /** Finds the same match as `pattern` (null: none; else the term), where the pattern is slow. */
  match?: (text: string) => { term: string | undefined } | null;
  /** The label for the match; the fixed frames ignore the term. */
  label: (term: string | undefined) => string;
}

/** The term of a rule's leftmost match, or null when the rule does not occur. */
export function matchLabelRule(rule: LabelRule, text: string): { term: string | undefined } | null {
  if (rule.match) return rule.match(text);
  const m = rule.pattern.exec(text);
  return m ? { term: m[1] } : null;
}

const TERM_CHAR = /[一-龠ぁ-んァ-ヶA-Za-z0-9]/;
const LINE_BREAK = /[\n\r\u2028\u2029]/;

function lastIndexOfAny(text: string, words: readonly string[], limit = text.length): number {
  let best = -1;
  for (const w of words) best = Math.max(best, text.lastIndexOf(w, limit));
  return best;
}

/**
 * The match of `([term]{2,})?.*(?:10分|短時間).*(?:数万|低コスト|簡単)` in linear time; the
 * pattern itself backtracks in time that grows with the fourth power of a long line.
 * The leftmost match starts at the beginning of the first line holding a time word before a
 * cost word. The greedy term is the longest run there that still leaves the last such time word
 * after it.
 */
export function matchShortTimeLowCost(text: string): { term: string | undefined } | null {
  for (const line of text.split(LINE_BREAK)) {
    const cost = lastIndexOfAny(line, ["数万", "低コスト", "簡単"]);
    const time = cost < 3 ? -1 : lastIndexOfAny(line, ["10分", "短時間"], cost - 3);
    if (time >= 0) {
      let run = 0;
      while (run < time && TERM_CHAR.test(line[run])) run++;
      return { term: run >= 2 ? line.slice(0, run) : undefined };
    }
  }
  return null;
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
    match: matchShortTimeLowCost,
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
