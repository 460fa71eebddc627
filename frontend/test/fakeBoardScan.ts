// The shell's "scan_board_files" for the fake shell, over its files: the same listing, and each
// board file's front matter block and preview as the native scan gives them.
import { readBoardFile } from "../vault/boardFile";
import type { ScannedFile } from "../vault/vaultFiles";
import type { FakeFs } from "./fakeShell";

const dec = new TextDecoder();

function summaryOf(text: string): Pick<ScannedFile, "head" | "preview"> {
  if (!text.startsWith("---\n")) return { head: null, preview: null };
  const end = text.indexOf("\n---\n", 4);
  if (end < 0) return { head: null, preview: null };
  const head = text.slice(0, end + 5);
  // Files that are not boards are skipped by the page whatever their preview.
  const read = readBoardFile(text);
  if (!read) return { head, preview: null };
  const nodes = read.snapshot.nodes.filter((n) => !n.data.isLive && !n.data.isSticker && !n.data.imageData);
  const labels = nodes.filter((n) => n.data.trigger || n.data.label).slice(0, 5).map((n) => n.data.label ?? "");
  const minutes = read.snapshot.transcript?.markdown;
  return { head, preview: { nodeCount: nodes.length, labels, ...(minutes ? { minutes } : {}) } };
}
export function fakeBoardScan(fs: FakeFs, vault: string, skip: ReadonlySet<string>): ScannedFile[] {
  if (!fs.isDir(vault)) return [];
  const out: ScannedFile[] = [];
  const file = (folder: string, name: string) => {
    const path = folder ? `${vault}/${folder}/${name}` : `${vault}/${name}`;
    let text: string | null = null;
    try {
      text = dec.decode(fs.read(path));
    } catch {
      // unreadable: listed without a head
    }
    out.push({ folder, name, ...(text === null ? { head: null, preview: null } : summaryOf(text)) });
  };
  const isMd = (e: { name: string; isDirectory: boolean }) => !e.isDirectory && e.name.endsWith(".md");
  for (const e of fs.list(vault)) {
    if (skip.has(e.name)) continue;
    if (e.isDirectory) {
      for (const f of fs.list(`${vault}/${e.name}`)) if (!skip.has(f.name) && isMd(f)) file(e.name, f.name);
    } else if (isMd(e)) file("", e.name);
  }
  return out;
}
