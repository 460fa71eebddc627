// The notices a board file's save or read raises, where the user works: a failed save (kept
// until a save succeeds), and where text another program wrote into a file went.
import type { SaveOutcome } from "../../vault/vaultFiles";
import { slugifyTitle } from "../../vault/naming";
import { fileFailureText } from "./fileFailure";

/** The board's file, or, for one never written yet, the file it was to get. */
export const boardFileLabel = (relPath: string | null, name: string) => relPath ?? `${slugifyTitle(name)}.md`;

/** Names the file and the cause in Japanese; the system's text follows on the next line. */
export const saveFailedNotice = (file: string, error: unknown) => fileFailureText(`「${file}」を保存`, error);

/** The notice for a save that kept another program's text somewhere; null for a plain save. */
export function outcomeNotice(file: string, outcome: SaveOutcome): string | null {
  if (outcome.kind === "kept") return `「${file}」にあった Tessivo の外で書かれた内容を「${outcome.copy}」に残しました。`;
  if (outcome.kind === "conflict") {
    return `「${file}」は Tessivo の外でも変更されていました。Tessivo の内容を保存し、外部の版を別のボード「${outcome.copy}」として残しました。`;
  }
  return null;
}

export const othersTextNotice = (file: string) =>
  `「${file}」には Tessivo の外で書かれた内容があります。ファイルはそのままです。次に保存するときは、その前に写しを「.trash」に残します。`;

export const reloadedNotice = (file: string, othersText: boolean) =>
  `「${file}」が Tessivo の外で変更されたため、読み込み直しました。` +
  (othersText ? "Tessivo が書かない内容は、次に保存する前に写しを「.trash」に残します。" : "");

export const unreadableOutsideNotice = (file: string) =>
  `「${file}」が Tessivo の外で変更され、ボードのデータを読めませんでした。ファイルはそのままです。次に保存する前に写しを「.trash」に残します。`;

export const NO_VAULT_FOR_NEW_BOARD = "保存先のフォルダを開けないため、新しいボードを作れません。ホーム画面でフォルダを選んでください。";

/** The vault folder is not where it was: nothing is lost, saving waits for it. */
export const vaultAwayNotice = (folder: string) =>
  `保存先フォルダ「${folder}」が見つかりません（移動・取り外し・同期ツールによる置き換えなど）。変更はこの画面に残しています。フォルダが元の場所に戻ると自動で保存します。`;

/** An open board's file deleted by another program; the notice offers to write it again or close it. */
export const fileGoneNotice = (file: string) =>
  `「${file}」が Tessivo の外で削除されました。ボードの内容は開いたまま残しています。もう一度保存するか、ボードを閉じてください。`;
export const REWRITE_GONE_LABEL = "もう一度保存";
export const CLOSE_GONE_LABEL = "ボードを閉じる";
