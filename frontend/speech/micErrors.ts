// What the user is told when the microphone cannot be opened: a refused permission and a
// missing input device need different steps, so they get different texts.
import { errorNameOrText } from "./audioPlatform";

export const MIC_DENIED_TEXT =
  "マイクへのアクセスが拒否されました。デスクトップのサウンド設定で入力デバイスが有効になっているか確認してから、もう一度お試しください。";
export const MIC_MISSING_TEXT =
  "マイクが見つかりません。マイクを接続し、デスクトップのサウンド設定で入力デバイスを選んでから、もう一度お試しください。";

const DENIED = new Set(["NotAllowedError", "PermissionDeniedError", "SecurityError"]);
const MISSING = new Set(["NotFoundError", "DevicesNotFoundError", "OverconstrainedError"]);

export type MicFailure = "denied" | "missing";

/** Which of the two a failed microphone request is, or null for any other failure. */
export function micFailure(e: unknown): MicFailure | null {
  const name = errorNameOrText(e);
  if (DENIED.has(name)) return "denied";
  if (MISSING.has(name)) return "missing";
  return null;
}

/** The text for a refused or missing microphone, or null for any other failure. */
export function micFailureText(e: unknown): string | null {
  const kind = micFailure(e);
  return kind === "denied" ? MIC_DENIED_TEXT : kind === "missing" ? MIC_MISSING_TEXT : null;
}
