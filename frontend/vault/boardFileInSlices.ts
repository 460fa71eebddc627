// The board file's text built a slice at a time, giving the page back to its events and frames
// between slices: a board of thousands of nodes and log entries takes long enough to build that
// the window would stop answering meanwhile. The text is exactly `writeBoardFile`'s. The texts
// of records written before are taken again (records are replaced when they change, never
// altered in place), so a write during a long meeting builds only what changed since the last.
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

/** The texts made of records by earlier writes, by record. */
export class RecordTexts {
  private readonly json = new WeakMap<object, string>();
  private readonly lines = new Map<unknown, WeakMap<object, string | null>>();

  /** JSON.stringify(value), from an earlier write when the same record was written. */
  jsonOf(value: unknown): { text: string | undefined; built: boolean } {
    if (typeof value !== "object" || value === null) return { text: JSON.stringify(value), built: true };
    const known = this.json.get(value);
    if (known !== undefined) return { text: known, built: false };
    const text = JSON.stringify(value) as string | undefined;
    if (text !== undefined) this.json.set(value, text);
    return { text, built: true };
  }

  /** The JSON of a whole field written before (a list or map kept as it was), or undefined. */
  knownJson(value: object): string | undefined {
    return this.json.get(value);
  }

  rememberJson(value: object, text: string): void {
    this.json.set(value, text);
  }

  /** `f(item)`, from an earlier write when the same record was written through `f`. */
  lineOf<T extends object, R extends string | null>(f: (item: T) => R, item: T): { text: R; built: boolean } {
    let byItem = this.lines.get(f);
    if (!byItem) {
      byItem = new WeakMap();
      this.lines.set(f, byItem);
    }
    if (byItem.has(item)) return { text: byItem.get(item) as R, built: false };
    const text = f(item);
    byItem.set(item, text);
    return { text, built: true };
  }
}

/** A macrotask's pause: the page draws and handles input before the next slice. A turn of the loop, not a time, so not on the clock. */
export const nextTask: Pause = () => new Promise((resolve) => setTimeout(resolve, 0));

class Slicer {
  private built = 0;
  constructor(
    private readonly pause: Pause,
    private readonly chars: number,
    readonly texts: RecordTexts,
  ) {}

  /** Notes `n` characters built; pauses once a slice's worth has been. */
  async note(n: number): Promise<void> {
    this.built += n;
    if (this.built < this.chars) return;
    this.built = 0;
    await this.pause();
  }

  /** Each item's text; only texts built anew count towards a slice. */
  async map<T, R extends string | null>(items: readonly T[], f: (item: T) => { text: R; built: boolean }): Promise<R[]> {
    const out: R[] = new Array<R>(items.length);
    for (let i = 0; i < items.length; i++) {
      const { text, built } = f(items[i]);
      out[i] = text;
      if (built) await this.note(text === null ? 1 : text.length + 1);
    }
    return out;
  }

  /** `f` of each record, kept for the next write. */
  lines<T extends object, R extends string | null>(items: readonly T[], f: (item: T) => R): Promise<R[]> {
    return this.map(items, (item) => this.texts.lineOf(f, item));
  }
}

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v) && typeof (v as { toJSON?: unknown }).toJSON !== "function";

/** JSON.stringify(value) for one field of the data record, lists and maps a member at a time. */
async function fieldJson(value: unknown, s: Slicer): Promise<string | undefined> {
  if (typeof value !== "object" || value === null) return JSON.stringify(value);
  const known = s.texts.knownJson(value);
  if (known !== undefined) return known;
  const text = await memberJson(value, s);
  if (text !== undefined) s.texts.rememberJson(value, text);
  return text;
}

async function memberJson(value: object, s: Slicer): Promise<string | undefined> {
  if (Array.isArray(value)) {
    // As JSON.stringify writes them: members that have no JSON form become null.
    const parts = await s.map(value, (v) => {
      const { text, built } = s.texts.jsonOf(v);
      return { text: text ?? "null", built };
    });
    return `[${parts.join(",")}]`;
  }
  if (isPlainObject(value)) {
    const parts = await s.map(Object.keys(value), (k) => {
      const { text, built } = s.texts.jsonOf(value[k]);
      return { text: text === undefined ? null : `${JSON.stringify(k)}:${text}`, built };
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

export interface SliceOptions {
  /** The "updated" time of this write. */
  now?: number;
  pause?: Pause;
  sliceChars?: number;
  /** Kept from write to write, so records written before are not built again. */
  texts?: RecordTexts;
}

/** `writeBoardFile`'s text, built in slices with `pause` between them. */
export async function writeBoardFileInSlices(
  board: BoardFileRecord,
  snapshot: BoardSnapshot,
  { now = Date.now(), pause = nextTask, sliceChars = SLICE_CHARS, texts = new RecordTexts() }: SliceOptions = {},
): Promise<string> {
  const s = new Slicer(pause, sliceChars, texts);
  const kind = board.kind || "board";
  let body = plainBodyOf(kind, snapshot);
  if (body === null) {
    const nodeLines = await s.lines(snapshot.nodes, mermaidNodeLine);
    const edgeLines = await s.lines(snapshot.edges, mermaidEdgeLine);
    const items = await s.lines(snapshot.entries ?? [], logItem);
    body = graphBody(mermaidLines(snapshot, nodeLines, edgeLines), logLines(items));
  }
  const json = await dataJson(snapshot, s);
  return boardFileText(board, now, body, json);
}
