// The minutes as "transcript.md": through the shell's save dialog, written by the shell.
import { save } from "../platform/dialog";
import { writeTextFile } from "../platform/fs";
import { errorText, hasNativeBridge } from "../platform/ipc";
import { downloadDir, join } from "../platform/path";

export const DOWNLOAD_NAME = "transcript.md";

function blobDownload(markdown: string): void {
  const url = URL.createObjectURL(new Blob([markdown], { type: "text/markdown" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = DOWNLOAD_NAME;
  document.body.appendChild(a);
  a.click();
  a.remove();
  // After this task, not after a time: the click has handed the address over by then.
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

/** Offers the minutes for download; empty minutes do nothing. Resolves with an error text, or null. */
export async function downloadMinutes(markdown: string): Promise<string | null> {
  if (markdown === "") return null;
  try {
    // Outside the shell (a plain browser during development) the browser's own download serves.
    if (!hasNativeBridge()) {
      blobDownload(markdown);
      return null;
    }
    let folder = "";
    try {
      folder = await downloadDir();
    } catch {
      // No downloads folder: the dialog starts where it likes.
    }
    const path = await save({
      defaultPath: folder ? join(folder, DOWNLOAD_NAME) : DOWNLOAD_NAME,
      filters: [{ name: "Markdown", extensions: ["md"] }],
    });
    if (!path) return null;
    await writeTextFile(path, markdown);
    return null;
  } catch (e) {
    return errorText(e);
  }
}
