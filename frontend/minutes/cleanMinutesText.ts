// Guards on model text before it enters the minutes: leading clock times, highlighted
// numbers and everyday words, commentary about the formatting, and doubled lines.

const LEADING_TIME = /^([^\S\n]*)\d+:\d{2}(?=\s|$)\s*/gm;

const DIGITS = "[0-9０-９]+";
const NUMBER = `${DIGITS}(?:[.．]${DIGITS})?`;
const COUNT_UNITS = "秒間|時間|分間|時|分|秒|日|月|年|個|件|つ|本|回|名|人";
const NUMBER_HIGHLIGHT = new RegExp(
  `==(${DIGITS}:${DIGITS}|${NUMBER}[%％]|${NUMBER}(?:${COUNT_UNITS})|${DIGITS}(?:分半|時間半))==`,
  "g",
);

const PLAIN_WORDS = [
  "重要", "振り返り", "振り返ら", "問題", "課題", "いたかな", "感じ", "結構",
  "色々", "いろいろ", "なるほど", "こんな感じ", "理想", "濃度",
];
const WORD_HIGHLIGHT = new RegExp(`==(${PLAIN_WORDS.join("|")})==`, "g");

const END = "[。.]?$";
const COMMENTARY_LINES: readonly RegExp[] = [
  new RegExp(`^.{0,80}という発言は.{0,200}(?:解釈できます|処理します|示しています|繋げます|区切ります)${END}`),
  new RegExp(`^.{0,80}(?:と解釈|を意図|を示唆|として処理|として整形).{0,80}(?:できます|します|しました)${END}`),
  new RegExp(`^.{0,40}(?:前の文脈から|文脈的に|意味不明な|認識ミス|フィラー).{0,200}(?:処理します|統合します|削除します|無視します)${END}`),
  /^.{0,200}(?:という解釈|として整理|を踏まえて整理).{0,40}$/,
  new RegExp(`^(?:なお|ただし|また|つまり|要するに)、?.{0,150}(?:処理|整形|整理|統合|区切り|抽出).{0,40}(?:しています|しました|します)${END}`),
];

function isCommentary(line: string): boolean {
  const text = line.replace(/\s+$/, "");
  return COMMENTARY_LINES.some((re) => re.test(text));
}

/** Model text made fit for the minutes (appended text and the polish proposal). */
export function cleanMinutesText(text: string): string {
  let out = text.replace(LEADING_TIME, "$1");
  out = out.replace(NUMBER_HIGHLIGHT, "$1").replace(WORD_HIGHLIGHT, "$1");
  out = out
    .split("\n")
    .map((line) => (isCommentary(line) ? "" : line))
    .join("\n")
    .replace(/\n{3,}/g, "\n\n");
  const kept: string[] = [];
  for (const line of out.split("\n")) {
    const t = line.trim();
    if (t !== "" && kept.length > 0 && kept[kept.length - 1].trim() === t) continue;
    kept.push(line);
  }
  return kept.join("\n");
}
