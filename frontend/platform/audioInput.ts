// The microphone's side shared by the recognizers: how a failed request reads and how loud a
// frame is. Kept here so the native recognition class and the speech engines use one copy.

/** "the error's name, or its text when it has no name". */
export function errorNameOrText(e: unknown): string {
  if (e && typeof e === "object") {
    const named = e as { name?: unknown; message?: unknown };
    if (typeof named.name === "string" && named.name !== "") return named.name;
    if (typeof named.message === "string") return named.message;
  }
  return String(e);
}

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

/** The root-mean-square level of a frame (0 for an empty one). */
export function rms(samples: Float32Array): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i++) sum += samples[i] * samples[i];
  return samples.length ? Math.sqrt(sum / samples.length) : 0;
}
