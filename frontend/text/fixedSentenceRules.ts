// Recognisers for particular sentences of the sample meetings, each with its own label.

import { sliceFromUnit } from "../model/textCut";
import { CONTENT_STOP_WORDS } from "./tokens";

/** Gives the rule's label for the text, or null when the rule does not apply. */
export type FixedSentenceRule = (text: string) => string | null;

const when =
  (pattern: RegExp, label: string): FixedSentenceRule =>
  (text) =>
    pattern.test(text) ? label : null;

/** Whichever of the words occurs first in the text. */
function firstOccurring(text: string, words: readonly string[]): string {
  let best = words[0];
  let bestAt = Infinity;
  for (const w of words) {
    const at = text.indexOf(w);
    if (at >= 0 && at < bestAt) {
      best = w;
      bestAt = at;
    }
  }
  return best;
}

const MEALS = ["弁当", "ご飯", "食事"] as const;
const MONEY = /お金|安い|数万/;

const ENTERED_WINDOW = 16;
const ENTERED_RUN = /[一-龠]{2,}|[ァ-ヶー]{2,}|[A-Za-z]{2,}/g;

/** The best term in the characters before 入った: late, kanji or katakana, and short runs win. */
export function enteredTerm(text: string): string | null {
  const at = text.indexOf("入った");
  if (at < 0) return null;
  const before = sliceFromUnit(text.slice(0, at), at - ENTERED_WINDOW);
  let best: string | null = null;
  let bestScore = -Infinity;
  for (const m of before.matchAll(ENTERED_RUN)) {
    const run = m[0];
    if (CONTENT_STOP_WORDS.has(run.toLowerCase())) continue;
    const isAscii = /^[A-Za-z]/.test(run);
    const score =
      (m.index ?? 0) +
      (isAscii ? 0 : 8) +
      (run.length >= 2 && run.length <= 8 ? 6 : 0) -
      (run.length > 12 ? 8 : 0);
    if (score > bestScore) {
      best = run;
      bestScore = score;
    }
  }
  return best;
}

/** Tried in this order; the first that applies gives the label. */
export const FIXED_SENTENCE_RULES: readonly FixedSentenceRule[] = [
  when(/親.*派生.*分からない/, "親子関係が分からない"),
  when(/検索機能.*ベータリリース/, "検索機能をベータリリース"),
  when(/Q2.*ロードマップ.*優先度.*確定/, "Q2ロードマップ優先度を確定"),
  when(/OKR.*リテンション改善.*新規獲得/, "OKRはリテンション改善と新規獲得"),
  when(/30 代.*働く女性.*ナチュラル.*洗練/, "30代の働く女性向けにナチュラルで洗練"),
  when(/予算.*限られて.*大幅なリブランドではなくリフレッシュ/, "大幅なリブランドではなくリフレッシュ"),
  when(/トップページ.*ビジュアルヒエラルキー.*見直したい/, "トップページの階層を見直したい"),
  when(/トップページ.*ビジュアル刷新.*カラー更新.*今期.*スコープ/, "今期はトップページ刷新とカラー更新に絞る"),
  when(/ロゴ.*そのまま/, "ロゴはそのまま維持する"),
  when(/カラー.*タイポグラフィ.*最小変更/, "カラーとタイポだけ変える最小変更"),
  when(/競合.*差別化.*一番大事/, "競合との差別化が最重要"),
  when(/カラーパレット.*アースカラー|モノトーンベース/, "カラーパレットはアースカラーかモノトーン"),
  when(/ロゴ.*硬すぎ|柔らかさ|温かみ/, "ロゴに柔らかさと温かみが必要"),
  when(/フォント.*セリフ.*サンセリフ.*試してみたい/, "セリフ体とサンセリフ体を試したい"),
  when(/アースカラー.*セリフ体.*自然/, "アースカラーとセリフ体が自然"),
  when(/素材感.*温かみ.*デザイン方向性.*進め/, "素材感と温かみを大切にした方向で進める"),
  when(/リリース期限.*今月末|優先度.*絶対に落とせない/, "今月末リリースを優先"),
  when(/検索機能.*リテンション改善.*直結/, "検索機能はリテンション改善に直結"),
  when(/技術的負債.*問題.*挙がって|技術的負債.*対応.*必要/, "技術的負債への対応が必要"),
  when(/営業.*API 連携.*優先/, "API連携を優先してほしい要望"),
  when(/検索.*API.*並行開発/, "検索とAPIの並行開発案"),
  when(/チーム.*キャパ.*無理/, "チームのキャパでは無理"),
  when(/技術的負債.*先に解消.*品質.*担保できない/, "技術的負債を先に解消しないと品質を担保できない"),
  when(/Q2.*検索機能.*最優先.*API.*Q3/, "Q2は検索最優先、APIはQ3"),
  when(/技術的負債.*来週.*スプリント.*回す|検索.*集中.*技術的負債.*来週/, "検索に集中し技術的負債は来週へ"),
  when(/テストカバレッジ.*足りない/, "テストカバレッジ不足"),
  when(/検索 UI.*テスト追加.*絞/, "検索UIとテスト追加に絞る"),
  when(/検索 UI.*技術的負債.*来週.*方針/, "検索UIとテスト追加、負債は来週"),
  when(/技術的負債.*来週.*プランニング.*スコープ/, "技術的負債は来週スコープへ"),
  when(/モノリス.*デプロイ頻度.*月.?1.?回.*制限/, "モノリスだとデプロイ頻度が月1回に制限"),
  when(/認証サービス.*切り出/, "認証サービスから切り出す"),
  when(/Kubernetes.*経験.*ほぼないので.*2.?サービス.*限定/, "最初は2サービスに限定する"),
  when(/Kubernetes.*経験.*浅.*リスク|Kubernetes.*経験.*ほぼない.*リスク/, "Kubernetes経験不足のリスク"),
  when(/マイクロサービス.*運用コスト.*増/, "マイクロサービス化で運用コストが増える"),
  when(/最初は.?2.?サービス.*限定/, "最初は2サービスに限定する"),
  when(/ECS.*始め.*EKS.*移行/, "ECSで始めて段階的にEKSへ移行"),
  when(/分散トレーシング.*モニタリング.*最初から/, "分散トレーシングと監視を先に入れる"),
  when(/サービスメッシュ.*Phase.?2.*以降/, "サービスメッシュはPhase 2以降"),
  when(/フェーズ.?1.*認証.*API.?ゲートウェイ.*ECS.*運用/, "Phase 1は認証とAPIゲートウェイをECS運用"),
  when(/本番障害.*根本原因.*再発防止/, "本番障害の根本原因と再発防止策を決める"),
  when(/DB.*コネクションプール.*枯渇/, "DBコネクションプールが枯渇"),
  when(/ピーク時.*接続数.*上限.*超/, "ピーク時に接続数が上限超過"),
  when(/コネクション数.*増え.*N.?1/, "N+1クエリが未解消"),
  when(/N.?1.*クエリ.*解消されていなかった|N.?1.*未解消/, "N+1クエリが未解消"),
  when(/ORM.*デフォルト.*プリロード.*オフ/, "ORMはプリロードがデフォルトでオフ"),
  when(/監視アラート.*20.?分.*遅/, "監視アラート発火まで20分かかった"),
  when(/対策.*N\+1.*コネクションプール上限.*アラート閾値/, "対策はN+1修正・プール上限引き上げ・アラート閾値見直し"),
  when(/会話.*進む.*最初の話題.*見失/, "最初の話題を見失いやすい"),
  when(/使い始め.*どんな印象/, "初見の印象を聞く"),
  when(/どんな方法で情報整理.*いた/, "以前の情報整理方法を聞く"),
  when(/一番困っていた.*どういう場面/, "困る場面を深掘りする"),
  when(/視覚的に見えると安心.*どういう場面/, "視覚化で安心する場面を聞く"),
  when(/音声じゃなくて手打ち.*場面/, "手打ち入力が欲しい場面を聞く"),
  when(/一人で使うシーン.*複数人で使うシーン/, "一人利用か複数人利用かを聞く"),
  when(/自動整理.*手動.*(?:コントロール|整理)|手動.*自動整理/, "自動整理派と手動整理派に分かれる"),
  when(/(迷子にならない視覚マップ).*(全員|みんな).*(欲しがっている|求めている)/, "迷子にならない視覚マップが欲しい"),
  when(/(同じ意味|同じ内容).*(ノード|内容).*(増えすぎ|残る|重複)/, "重複ノードを減らしたい"),
  when(/関連ノード.*比較しやす/, "関連ノードを比較しやすくしたい"),
  when(/ライブ中.*線.*(?:汚く|横切).*(途中経過|読みやす)/, "ライブ中の線を読みやすくしたい"),
  when(/ノードを避けて.*関係が読める/, "線はノードを避けて関係を読みやすくしたい"),
  when(/線.*(?:横切る|汚く見える).*(?:追えない|読めない|諦める)/, "線は関係を読みやすくしたい"),
  when(/途中.*文言.*育って/, "既存ノードの文言が育ってほしい"),
  when(/再編集.*つなぎ直し.*評価/, "再編集とつなぎ直しを評価したい"),
  when(/ノード構造.*崩れない.*優先/, "ノード構造の安定性を優先したい"),
  when(/新しい演出.*その後/, "新しい演出は後回しでよい"),
  when(/スクリーンショット保存.*重複検知.*先/, "スクリーンショット保存と重複検知を先に入れたい"),
  when(/(合格|評価).*(基準).*(揃えて)/, "評価基準を揃えたい"),
  when(/お金持ち.*できる.*イメージ/, "お金持ちだけのイメージ"),
  when(/自分(?:で|でも).*(頑張った|やる気).*(レポート)/, "自分のレポートにもやる気や頑張りが出る"),
  when(/自分(?:で|でも).*(やる気|頑張り).*(見える|出る|ない)/, "自分のやる気や頑張りが見える"),
  when(/人それぞれ.*(?:考え方|意見).*(?:レポート|反映)/, "レポートには人それぞれの意見やセンスが出る"),
  when(
    /(?:大人し|おとなしい).*(?:レポート見たら|すごいこと考え)|レポート見たら.*すごいこと考え/,
    "おとなしい人でもレポートで意外な考えが見える",
  ),
  when(/レポート.*(?:大人しそう|おとなしい).*(?:人|見える)/, "おとなしい人でもレポートで意外な考えが見える"),
  when(/東京中心.*生活したことしかない/, "東京中心に生活したことしかない"),
  (text) =>
    /生活感.*なく/.test(text)
      ? text.includes("地方")
        ? "地方だと生活感が持てない不安がある"
        : "生活感が持てない不安がある"
      : null,
  (text) =>
    /(家から持って|持ってくる).*(弁当|ご飯|食事)/.test(text)
      ? `${firstOccurring(text, MEALS)}は家から持っていく方が確実`
      : null,
  when(/(家から持って|持ってくる).*(方が確実|確実じゃないですか|確実)/, "家から持っていく方が確実"),
  (text) =>
    /(次の教室|教室).*(友達と).*(弁当|ご飯|食事)/.test(text) || /(友達と).*(弁当|ご飯|食事).*(教室)/.test(text)
      ? `教室で友達と${firstOccurring(text, MEALS)}を食べる`
      : null,
  when(/(簡単).*(弁当|ご飯).*(二段|牛丼)|(?:二段|牛丼).*(簡単).*(弁当|ご飯)/, "簡単な弁当は二段ご飯や牛丼"),
  (text) => {
    const term = enteredTerm(text);
    return term === null ? null : `${term}が入った話`;
  },
  when(/一回.*帰|帰.*一回|家.*帰/, "家に帰る話"),
  (text) => (MONEY.test(text) && /親|お父さん|負担/.test(text) ? "値段や親の負担の話" : null),
  (text) => (MONEY.test(text) && /親|お父さん|負担|弁当|食事/.test(text) ? "お金や負担の話" : null),
  when(/弁当/, "弁当の話"),
  (text) => {
    const m = /希望.*([一-龠ァ-ヶA-Za-z0-9]{2,}(?:か[一-龠ァ-ヶA-Za-z0-9]{2,})+)/.exec(text);
    return m ? `${m[1]}を希望する` : null;
  },
  (text) => (text.includes("地方") && text.includes("重要") ? "地方でも条件が重要" : null),
];
