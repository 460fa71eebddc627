// Download progress as the update section shows it.

const MIB = 1_048_576;

/** "ダウンロード中… {x} / {y} MB", or without the total while the server has not announced it. */
export function downloadText(downloaded: number, total: number | null): string {
  const mb = (bytes: number) => Math.round(bytes / MIB);
  return total === null ? `ダウンロード中… ${mb(downloaded)} MB` : `ダウンロード中… ${mb(downloaded)} / ${mb(total)} MB`;
}

/** How full the bar is, in percent: a fixed 30 while the total is unknown. */
export function downloadBarPercent(downloaded: number, total: number | null): number {
  if (total === null) return 30;
  if (total <= 0) return 100;
  return Math.min(100, (downloaded / total) * 100);
}
