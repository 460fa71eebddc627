// The page-wide update status: checks, the pending update, its download and install, and the
// restart into the new version. The shell's updater plugin does the network and file work.
import { errorKind, errorText } from "../../platform/ipc";
import { relaunch } from "../../platform/process";
import { check, type DownloadEvent, type Update } from "../../platform/updater";

export type UpdateStatus =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "available"; version: string; notes: string; update: Update }
  | { kind: "up-to-date" }
  | { kind: "downloading"; downloaded: number; total: number | null }
  | { kind: "ready" }
  | { kind: "error"; message: string }
  | { kind: "managed" };

export type UpdateListener = (status: UpdateStatus) => void;

let status: UpdateStatus = { kind: "idle" };
let pending: Update | null = null;
let installing = false;
const listeners: UpdateListener[] = [];

function setStatus(next: UpdateStatus): void {
  status = next;
  for (const listener of [...listeners]) listener(next);
}

/** Calls `listener` now with the current status and on every change; returns its removal. */
export function subscribeUpdateStatus(listener: UpdateListener): () => void {
  listeners.push(listener);
  listener(status);
  return () => {
    const i = listeners.indexOf(listener);
    if (i >= 0) listeners.splice(i, 1);
  };
}

async function runCheck(showFailure: boolean): Promise<void> {
  setStatus({ kind: "checking" });
  try {
    const update = await check();
    if (update) {
      pending = update;
      setStatus({ kind: "available", version: update.version, notes: update.body, update });
    } else {
      setStatus({ kind: "up-to-date" });
    }
  } catch (e) {
    // Not a failure: this build never updates itself, whoever asked.
    if (errorKind(e) === "package-managed") setStatus({ kind: "managed" });
    else setStatus(showFailure ? { kind: "error", message: errorText(e) } : { kind: "idle" });
  }
}

/** The background check at start: a failure leaves the status "idle". */
export function checkOnStartup(): Promise<void> {
  return runCheck(false);
}

/** The check the user asked for: a failure shows as "error" with the updater's text. */
export function checkNow(): Promise<void> {
  return runCheck(true);
}

/** Downloads, verifies and installs the pending update, then restarts into it. */
export async function downloadAndRestart(): Promise<void> {
  const update = pending;
  // One install at a time: a second click must not fetch and replace the program twice.
  if (!update || installing) return;
  installing = true;
  let downloaded = 0;
  let total: number | null = null;
  setStatus({ kind: "downloading", downloaded, total });
  const onEvent = (event: DownloadEvent) => {
    if (event.event === "Started") {
      total = event.data.contentLength ?? null;
      downloaded = 0;
      setStatus({ kind: "downloading", downloaded, total });
    } else if (event.event === "Progress") {
      downloaded += event.data.chunkLength;
      setStatus({ kind: "downloading", downloaded, total });
    } else {
      setStatus({ kind: "ready" });
    }
  };
  try {
    await update.downloadAndInstall(onEvent);
    if (status.kind !== "ready") setStatus({ kind: "ready" });
    await relaunch();
  } catch (e) {
    setStatus({ kind: "error", message: errorText(e) });
  } finally {
    installing = false;
  }
}

/** Hides the offer; the update is offered again after the next check. */
export function postpone(): void {
  setStatus({ kind: "idle" });
}
