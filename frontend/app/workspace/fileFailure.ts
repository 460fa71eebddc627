// A failed file or folder operation in words a user can act on: what happened and what to do,
// in Japanese, with the system's own text kept on the line below.

const why = (error: unknown) => (typeof error === "string" ? error : error instanceof Error ? error.message : String(error));

const CAUSES: readonly [RegExp, string][] = [
  [/no space left|ENOSPC|disk full|quota exceeded|EDQUOT/i, "ディスクの空き容量が足りません。不要なファイルを削除して空きを作ってください。空きができれば、次の変更で保存し直します。"],
  [/read-only file system|EROFS/i, "保存先が読み取り専用の場所です。設定の「保存先」で書き込めるフォルダを選んでください。"],
  [/permission denied|EACCES|operation not permitted|EPERM|not allowed/i, "このフォルダに書き込む権限がありません。フォルダの権限を確かめるか、設定の「保存先」で別のフォルダを選んでください。"],
  [/not a directory|ENOTDIR/i, "保存先の名前のファイルがあり、フォルダとして使えません。別のフォルダを選んでください。"],
  [/no such file or directory|ENOENT|not found/i, "保存先のフォルダが見つかりません。フォルダがあるか確かめるか、設定の「保存先」で選び直してください。"],
];
const OTHER = "保存先のフォルダを確かめるか、設定の「保存先」で別のフォルダを選んでください。";

/** What to tell the user about a system error text: the cause and what to do. */
export function fileFailureAdvice(error: unknown): string {
  const text = why(error);
  for (const [pattern, advice] of CAUSES) if (pattern.test(text)) return advice;
  return OTHER;
}

/** "{what}できませんでした。" with the advice, then the system's text on its own line. */
export function fileFailureText(what: string, error: unknown): string {
  return `${what}できませんでした。${fileFailureAdvice(error)}\n${why(error)}`;
}
