// The board file's text built a slice at a time, giving the page back to its events and frames
// between slices: a board of thousands of nodes and log entries takes long enough to build that
// the window would stop answering meanwhile. The text is exactly `writeBoardFile`'s.
import type { BoardSnapshot } from "../model/types";
import {
  boardFileText,
  dataRecord,
  graphBody,
  logItem,
  logLines,
  mermaidEdgeLine,
  mermaidLines,
  mermaidNodeLine,
  plainBodyOf,
  type BoardFileRecord,
} from "./boardFile";

/** Roughly how much text (in characters) one slice builds before the page gets a turn. */
export const SLICE_CHARS = 256 * 1024;

export type Pause = () => Promise<void>;

/** A macrotask's pause: the page draws and handles input before the next slice. */
export const nextTask: Pause = () => new Promise((resolve) => setTimeout(resolve, 0));

class Slicer {
  private built = 0;
  constructor(
    private readonly pause: Pause,
    private readonly chars: number,
  ) {}

  /** Notes `n` characters built; pauses once a slice's worth has been. */
  async note(n: number): Promise<void> {
    this.built += n;
    if (this.built < this.chars) return;
    this.built = 0;
    await this.pause();
  }

  async map<T, R extends string | null>(items: readonly T[], f: (item: T) => R): Promise<R[]> {
    const out: R[] = new Array<R>(items.length);
    for (let i = 0; i < items.length; i++) {
      const r = f(items[i]);
      out[i] = r;
      await this.note(r === null ? 1 : r.length + 1);
    }
    return out;
  }
}

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v) && typeof (v as { toJSON?: unknown }).toJSON !== "function";

/** JSON.stringify(value) for one field of the data record, lists and maps a member at a time. */
async function fieldJson(value: unknown, s: Slicer): Promise<string | undefined> {
  if (Array.isArray(value)) {
    // As JSON.stringify writes them: members that have no JSON form become null.
    const parts = await s.map(value, (v) => JSON.stringify(v) ?? "null");
    return `[${parts.join(",")}]`;
  }
  if (isPlainObject(value)) {
    const parts = await s.map(Object.keys(value), (k) => {
      const v = JSON.stringify(value[k]);
      return v === undefined ? null : `${JSON.stringify(k)}:${v}`;
    });
    return `{${parts.filter((p) => p !== null).join(",")}}`;
  }
  return JSON.stringify(value);
}

async function dataJson(snapshot: BoardSnapshot, s: Slicer): Promise<string> {
  const fields: string[] = [];
  for (const [key, value] of Object.entries(dataRecord(snapshot))) {
    const json = await fieldJson(value, s);
    if (json !== undefined) fields.push(`${JSON.stringify(key)}:${json}`);
  }
  return `{${fields.join(",")}}`;
}

/** `writeBoardFile`'s text, built in slices with `pause` between them. */
export async function writeBoardFileInSlices(
  board: BoardFileRecord,
  snapshot: BoardSnapshot,
  now: number = Date.now(),
  pause: Pause = nextTask,
  sliceChars: number = SLICE_CHARS,
): Promise<string> {
  const s = new Slicer(pause, sliceChars);
  const kind = board.kind || "board";
  let body = plainBodyOf(kind, snapshot);
  if (body === null) {
    const nodeLines = await s.map(snapshot.nodes, mermaidNodeLine);
    const edgeLines = await s.map(snapshot.edges, mermaidEdgeLine);
    const items = await s.map(snapshot.entries ?? [], logItem);
    body = graphBody(mermaidLines(snapshot, nodeLines, edgeLines), logLines(items));
  }
  const json = await dataJson(snapshot, s);
  return boardFileText(board, now, body, json);
}
