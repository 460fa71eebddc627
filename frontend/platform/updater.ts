// The page side of the shell's updater plugin: a check that yields the pending update, and that
// update's download-and-install with progress events.
import { invoke, invokeWithKind, listen } from "./ipc";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface CheckAnswer {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string;
}

interface ProgressPayload {
  id: number;
  event: DownloadEvent["event"];
  data: { contentLength?: number | null; chunkLength?: number };
}

const PROGRESS_EVENT = "updater://download-progress";

/** A newer release the updater found and will verify before installing. */
export class Update {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly date: string | undefined;
  /** The release notes ("" when the manifest has none). */
  readonly body: string;

  constructor(answer: CheckAnswer) {
    this.rid = answer.rid;
    this.version = answer.version;
    this.currentVersion = answer.currentVersion;
    this.date = answer.date ?? undefined;
    this.body = answer.body ?? "";
  }

  /** Downloads, verifies and installs the package; rejects with the updater's English text. */
  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await this.withProgress("download_and_install", onEvent);
  }

  /** Downloads and verifies only; `install` then puts the package in place. */
  async download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await this.withProgress("download", onEvent);
  }

  async install(): Promise<void> {
    await invoke<null>("plugin:updater|install", { rid: this.rid });
  }

  private async withProgress(
    command: string,
    onEvent?: (event: DownloadEvent) => void,
  ): Promise<void> {
    const unlisten = onEvent
      ? await listen<ProgressPayload>(PROGRESS_EVENT, (p) => {
          if (p.id === this.rid) onEvent(toDownloadEvent(p));
        })
      : undefined;
    try {
      await invoke<null>(`plugin:updater|${command}`, { rid: this.rid });
    } finally {
      unlisten?.();
    }
  }
}

function toDownloadEvent(p: ProgressPayload): DownloadEvent {
  if (p.event === "Started") {
    return { event: "Started", data: { contentLength: p.data.contentLength ?? undefined } };
  }
  if (p.event === "Progress") {
    return { event: "Progress", data: { chunkLength: p.data.chunkLength ?? 0 } };
  }
  return { event: "Finished" };
}

/** The pending update, or null when the manifest offers nothing newer. An installation the
 *  system's package manager updates fails with the kind "package-managed". */
export async function check(): Promise<Update | null> {
  const answer = await invokeWithKind<CheckAnswer | null>("plugin:updater|check", {});
  return answer ? new Update(answer) : null;
}
