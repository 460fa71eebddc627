// Guesses a clause's role in the discussion from its keywords.

export type Trigger = "anchor" | "branch" | "contrast" | "summary";

const BRANCH_CHOICE =
  /(?:あるいは|または|もしくは|別の案|別案|選択肢)(?:として|があ|もあ)|(?:もうひとつ|もう一つ)の?選択肢/;
const PROBLEM_STATED = /(?:問題|懸念|リスク|課題)(?:です|だ|になる|がある|ですね)/;
const TURN_WORD = /しかし|一方で|とはいえ|ただし|ただ、|でも[、 \u3000]/;
const PROBLEM_WORD = /問題|無理|担保できない|懸念|リスク|ネック/;

/** Keyword rules, tried in this order; the first whose pattern occurs gives the trigger. */
export const TRIGGER_RULES: readonly { trigger: Trigger; pattern: RegExp }[] = [
  {
    trigger: "anchor",
    pattern:
      /そもそも|前提として|前提は|今日のゴール|元々は|本題に戻|改めて確認|根本的に|大前提|そもそもの|初めから|目的は|ゴールは|もともと/,
  },
  {
    trigger: "contrast",
    pattern:
      /しかし|しかしながら|逆に言うと|逆に|ただし|でも|反面|とはいえ|懸念|問題は|リスクは|一方で問題|ネックは|ただ(?:、|$)|けど(?:、|$)|けれど|正直厳しい|厳しいと思う|バッファが.*しかない|犠牲にする.*避け|むしろ.*加速|ユーザー離れ|避けたい.*バグ/,
  },
  {
    trigger: "branch",
    pattern:
      /あるいは|または|もしくは|別の案|別案|別のアプローチ|パターンとして|選択肢|一方で(?!問題)|もう一つ|他の方法|代替|Aか(?:、|B)|オプション|どうしよう|どうでしょう|気になる|食べたい|飲みたい|頼む|回すのは|スコープは絞り込む必要|^また(?:フォント|分散トレーシング|モニタリング|テキスト入力|スクリーンショット|関連ノード)/,
  },
  {
    trigger: "summary",
    pattern:
      /つまり|結論は|まとめると|要するに|ということで|整理すると|以上を踏まえ|ポイントは|要点は|結局|まとめ(?:ると|れば|ます)|言い換えると|合意ができ|進めましょう|方針です|決めましょう|確認しましょう|決定です|方針で決定|アクション.*確認|来週から.*開始|(全員|みんな).*(欲しがっている|必要としている|求めている)/,
  },
];

/** "anchor", "branch", "contrast", "summary", or null when no rule fires. */
export function ruleTrigger(text: string): Trigger | null {
  if (BRANCH_CHOICE.test(text)) return "branch";
  if (PROBLEM_STATED.test(text)) return "contrast";
  if (TURN_WORD.test(text) && PROBLEM_WORD.test(text)) return "contrast";
  for (const rule of TRIGGER_RULES) if (rule.pattern.test(text)) return rule.trigger;
  return null;
}
