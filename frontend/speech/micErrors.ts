// What the user is told when the microphone cannot be opened: a refused permission and a
// missing input device need different steps, so they get different texts.
import { micFailure } from "../platform/audioInput";

export const MIC_DENIED_TEXT =
  "マイクへのアクセスが拒否されました。デスクトップのサウンド設定で入力デバイスが有効になっているか確認してから、もう一度お試しください。";
export const MIC_MISSING_TEXT =
  "マイクが見つかりません。マイクを接続し、デスクトップのサウンド設定で入力デバイスを選んでから、もう一度お試しください。";

/** The text for a refused or missing microphone, or null for any other failure. */
export function micFailureText(e: unknown): string | null {
  const kind = micFailure(e);
  return kind === "denied" ? MIC_DENIED_TEXT : kind === "missing" ? MIC_MISSING_TEXT : null;
}
