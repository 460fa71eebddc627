// Small request helpers shared by the model clients: JSON posts, time limits,
// and keeping API keys out of every error text.

import { systemClock, type Clock } from "../platform/clock";

export type Headers = Record<string, string>;

export function postJson(url: string, body: unknown, headers: Headers = {}, signal?: AbortSignal): Promise<Response> {
  return fetch(url, {
    method: "POST",
    headers: { "Content-Type": "application/json", ...headers },
    body: JSON.stringify(body),
    signal,
  });
}

/** The response body as text, "" when it cannot be read. */
export async function bodyText(res: Response): Promise<string> {
  try {
    return await res.text();
  } catch {
    return "";
  }
}

/** The body parsed as JSON, null when it is not JSON. */
export async function bodyJson(res: Response): Promise<unknown> {
  const text = await res.text();
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/**
 * Races `work` against a timer that rejects with `message`. The loser is not
 * cancelled: a late answer is simply dropped.
 */
export function withTimeout<T>(work: Promise<T>, ms: number, message: string, clock: Clock = systemClock): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = clock.setTimeout(() => {
      const e = new Error(message);
      e.name = "TimeoutError";
      reject(e);
    }, ms);
    work.then(
      (v) => {
        clock.clearTimeout(timer);
        resolve(v);
      },
      (e: unknown) => {
        clock.clearTimeout(timer);
        reject(e);
      },
    );
  });
}

/** A signal that aborts `ms` from now with `reason`; `cancel` once the work it guards is over. */
export function abortAfter(ms: number, reason?: Error, clock: Clock = systemClock): { signal: AbortSignal; cancel(): void } {
  const controller = new AbortController();
  const timer = clock.setTimeout(() => controller.abort(reason), ms);
  return { signal: controller.signal, cancel: () => clock.clearTimeout(timer) };
}

/** A fetch that is aborted after `ms`. */
export async function fetchWithin(url: string, init: RequestInit, ms: number, clock: Clock = systemClock): Promise<Response> {
  const limit = abortAfter(ms, new Error(`timeout after ${ms}ms`), clock);
  try {
    return await fetch(url, { ...init, signal: limit.signal });
  } finally {
    limit.cancel();
  }
}

export function sleep(ms: number, clock: Clock = systemClock): Promise<void> {
  return new Promise((resolve) => clock.setTimeout(resolve, ms));
}

/** Every occurrence of the secret replaced, so a key echoed by a service never reaches the screen. */
export function redactSecret(text: string, secret: string): string {
  if (secret.length < 4) return text;
  return text.split(secret).join("***");
}

/**
 * True when the error means nothing answered: the page's request facility failed
 * (refused, reset, no route) or the time limit ran out. A failed status is an answer.
 */
export function isNoAnswer(e: unknown): boolean {
  return e instanceof TypeError || (e instanceof Error && e.name === "TimeoutError");
}

export function messageOf(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  return String(e);
}
