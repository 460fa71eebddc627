// The on-device model, reached through the native commands of the tessivo-llm bridge.
import { errorText, invoke } from "../platform/ipc";

export interface AvailabilityResult {
  available: boolean;
  reason: string;
}

function abortError(): DOMException {
  return new DOMException("aborted", "AbortError");
}

/**
 * Generates a reply. Rejects with an Error carrying the command's error text. An abort
 * rejects at once with "aborted"; the native request runs on and its reply is dropped.
 */
export function appleGenerate(system: string, prompt: string, signal?: AbortSignal): Promise<string> {
  if (signal?.aborted) return Promise.reject(abortError());
  const call = invoke<string>("apple_llm_generate", { system, prompt }).then(
    (text) => (typeof text === "string" ? text : String(text ?? "")),
    (e: unknown) => {
      throw new Error(errorText(e));
    },
  );
  if (!signal) return call;
  return new Promise<string>((resolve, reject) => {
    const onAbort = () => reject(abortError());
    signal.addEventListener("abort", onAbort, { once: true });
    call.then(
      (v) => {
        signal.removeEventListener("abort", onAbort);
        resolve(v);
      },
      (e: unknown) => {
        signal.removeEventListener("abort", onAbort);
        reject(e);
      },
    );
  });
}

/** Never rejects: a failed command reads as unavailable with its error text as the reason. */
export async function appleAvailability(): Promise<AvailabilityResult> {
  try {
    const r = await invoke<Partial<AvailabilityResult> | null>("apple_llm_availability", {});
    return { available: r?.available === true, reason: typeof r?.reason === "string" ? r.reason : "" };
  } catch (e) {
    return { available: false, reason: errorText(e) };
  }
}
