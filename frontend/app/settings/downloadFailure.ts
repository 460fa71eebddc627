// A failed speech-model download in words a user can act on; the native text stays beside it.

/** Said when a download ended but the file it left cannot be loaded. */
export const DOWNLOADED_FILE_DAMAGED = "ダウンロードしたファイルが壊れています。もう一度ダウンロードしてください。";

const CAUSES: readonly [RegExp, string][] = [
  [
    /resolve host|resolving|network is unreachable|no route to host|timed out|timeout/i,
    "ネットワークにつながっていないため、モデルをダウンロードできませんでした。インターネット接続を確認してから、もう一度お試しください。",
  ],
  [
    /refused|couldn't connect|failed to connect/i,
    "ダウンロード先のサーバーが接続を受け付けませんでした。しばらくしてから、もう一度お試しください。",
  ],
  [
    /no space left|disk full|quota/i,
    "ディスクの空き容量が足りないため、モデルを保存できませんでした。空きを作ってから、もう一度お試しください。",
  ],
  [/damaged|corrupt|truncat/i, DOWNLOADED_FILE_DAMAGED],
];

/** The Japanese explanation of a native download error text. */
export function explainDownloadFailure(nativeText: string): string {
  for (const [pattern, explanation] of CAUSES) if (pattern.test(nativeText)) return explanation;
  return "モデルをダウンロードできませんでした。下の方法で手動で入れることもできます。";
}
