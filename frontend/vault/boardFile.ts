// The board file: front matter, a body readable in any Markdown tool, and the
// complete board state in a fenced data block at the end. Pure.
import { emptyMinutesState, emptySnapshot } from "../model/boards";
import type {
  BoardMeta,
  BoardSnapshot,
  BoardViewport,
  GraphEdge,
  GraphNode,
  LogEntry,
  MinutesState,
  NodeTrigger,
} from "../model/types";
import { unformattedRawTexts } from "../model/unformattedRaw";
import { isoTime } from "./naming";

export const DATA_FENCE = "```tessivo-data";
export const CELESTIAL_BODY = "<!-- 天体モードボード -->";
export const LOG_HEADING = "## 発言ログ";

export const TRIGGER_EMOJI: Record<NodeTrigger, string> = {
  anchor: "🔵",
  branch: "🌿",
  contrast: "⚡",
  summary: "📋",
};
const PLAIN_EMOJI = "⬜";

export type BoardFileRecord = Pick<BoardMeta, "id" | "name" | "kind" | "createdAt"> & { emoji?: string };

/** Front-matter values stay on their line: control characters become spaces. */
function oneLine(value: string): string {
  // eslint-disable-next-line no-control-regex
  return value.replace(/[\u0000-\u001f\u007f\u2028\u2029]/g, " ");
}

function mermaidSection(snapshot: BoardSnapshot): string[] {
  if (snapshot.nodes.length === 0) return [];
  const lines = ["```mermaid", "graph TD"];
  for (const n of snapshot.nodes) {
    if (n.data.isLive || n.data.isSticker) continue;
    const emoji = n.data.emoji || (n.data.trigger ? TRIGGER_EMOJI[n.data.trigger] : undefined) || PLAIN_EMOJI;
    const label = String(n.data.label ?? "")
      .replace(/"/g, "'")
      .replace(/\n/g, " ");
    lines.push(`  ${n.id}["${emoji} ${label}"]`);
  }
  for (const e of snapshot.edges) lines.push(`  ${e.source} --> ${e.target}`);
  lines.push("```");
  return lines;
}

function logSection(entries: readonly LogEntry[]): string[] {
  const items = entries.map((e) => String(e.text ?? "").trim()).filter((t) => t !== "");
  if (items.length === 0) return [];
  return [LOG_HEADING, "", ...items.map((t) => `- ${t}`)];
}

/** The unformatted texts as their own paragraphs after the minutes. */
function rawTail(snapshot: BoardSnapshot): string {
  return unformattedRawTexts(snapshot.rawSegments, snapshot.transcript?.lastFormattedRawId).join("\n\n");
}

/** The minutes, then what was said since their last formatting, so the note shows all of the meeting. */
function minutesBody(snapshot: BoardSnapshot): string {
  const minutes = snapshot.transcript?.markdown ?? "";
  const tail = rawTail(snapshot);
  if (tail === "") return minutes;
  const head = minutes.replace(/\s+$/, "");
  return head === "" ? tail : `${head}\n\n${tail}`;
}

/** The minutes of a body written by `minutesBody`: the raw tail it added is not minutes. */
function minutesOfBody(body: string, snapshot: BoardSnapshot): string {
  const text = body.trim();
  const tail = rawTail(snapshot);
  if (tail === "") return text;
  if (text === tail) return "";
  return text.endsWith(`\n\n${tail}`) ? text.slice(0, -tail.length).trim() : text;
}

function bodyOf(kind: string, snapshot: BoardSnapshot): string {
  if (kind === "transcript") return minutesBody(snapshot);
  if (kind === "celestial") return CELESTIAL_BODY;
  if (kind !== "board") return "";
  const sections = [mermaidSection(snapshot), logSection(snapshot.entries ?? [])]
    .filter((s) => s.length > 0)
    .map((s) => s.join("\n"));
  return sections.join("\n\n");
}

/** The data record in its file order; absent fields are left out. */
function dataRecord(s: BoardSnapshot): Record<string, unknown> {
  return {
    nodes: s.nodes,
    edges: s.edges,
    entries: s.entries,
    logIdToNodeId: s.logIdToNodeId,
    viewport: s.boardViewport,
    rawSegments: s.rawSegments ?? [],
    transcript: s.transcript,
    celestial: s.celestial,
    speakers: s.speakers,
    activeSpeakerId: s.activeSpeakerId,
    topics: s.topics,
    hasStartedRecording: s.hasStartedRecording,
  };
}

/** The file text of a board; `now` is the "updated" time of this write. */
export function writeBoardFile(board: BoardFileRecord, snapshot: BoardSnapshot, now: number = Date.now()): string {
  const kind = board.kind || "board";
  const lines = ["---", `tessivo-kind: ${oneLine(kind)}`, `tessivo-id: ${oneLine(board.id)}`, `title: ${oneLine(board.name ?? "")}`];
  if (board.emoji) lines.push(`emoji: ${oneLine(board.emoji)}`);
  lines.push(`created: ${isoTime(board.createdAt)}`, `updated: ${isoTime(now)}`, "---", "");
  lines.push(bodyOf(kind, snapshot), "", DATA_FENCE, JSON.stringify(dataRecord(snapshot)), "```");
  return lines.join("\n") + "\n";
}

/** The text without its front matter's "updated" line: what a write would change besides the time. */
function withoutUpdatedLine(text: string): string {
  if (!text.startsWith("---\n")) return text;
  const end = text.indexOf("\n---\n", 4);
  if (end < 0) return text;
  const lines = text.slice(4, end).split("\n").filter((line) => !line.startsWith("updated:"));
  return "---\n" + lines.join("\n") + text.slice(end);
}

/** Whether two board file texts say the same, apart from the time of their write. */
export function sameBoardFileText(a: string, b: string): boolean {
  return a === b || withoutUpdatedLine(a) === withoutUpdatedLine(b);
}

export interface FrontMatter {
  fields: Partial<Record<"tessivo-id" | "tessivo-kind" | "title" | "emoji" | "created" | "updated", string>>;
  body: string;
}

const FRONT_KEYS = new Set(["tessivo-id", "tessivo-kind", "title", "emoji", "created", "updated"]);

/** The front matter's known keys and the body after it, or null when there is none. */
export function parseFrontMatter(text: string): FrontMatter | null {
  if (!text.startsWith("---\n")) return null;
  const end = text.indexOf("\n---\n", 4);
  if (end < 0) return null;
  const fields: FrontMatter["fields"] = {};
  for (const line of text.slice(4, end).split("\n")) {
    const colon = line.indexOf(":");
    if (colon < 0) continue;
    const key = line.slice(0, colon).trim();
    if (!FRONT_KEYS.has(key)) continue;
    fields[key as keyof FrontMatter["fields"]] = line.slice(colon + 1).trim();
  }
  return { fields, body: text.slice(end + 5) };
}

/** An ISO time in ms; missing or unreadable counts as `now`. */
export function parseTime(value: string | undefined, now: number): number {
  if (!value) return now;
  const t = Date.parse(value);
  return Number.isFinite(t) ? t : now;
}

export interface BoardFileMeta {
  id: string;
  kind: string;
  title: string;
  emoji?: string;
  createdAt: number;
  updatedAt: number;
}

export interface ReadBoard {
  meta: BoardFileMeta;
  snapshot: BoardSnapshot;
  /** False when the data block was missing or broken, so the snapshot is not the board's state. */
  hasData: boolean;
}

/** Where the data block's JSON sits: after the last fence line, up to the next "\n```". */
function findData(body: string): { json: string; fenceAt: number } | null {
  const open = `${DATA_FENCE}\n`;
  let at = body.lastIndexOf(open);
  while (at > 0 && body[at - 1] !== "\n") at = body.lastIndexOf(open, at - 1);
  if (at < 0) return null;
  const start = at + open.length;
  const close = body.indexOf("\n```", start);
  if (close < 0) return { json: "", fenceAt: at };
  return { json: body.slice(start, close), fenceAt: at };
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const arrayOf = <T>(v: unknown, keep: (x: unknown) => x is T): T[] | undefined =>
  Array.isArray(v) ? v.filter(keep) : undefined;

function isNode(v: unknown): v is GraphNode {
  return isObject(v) && typeof v.id === "string" && isObject(v.data);
}
function isEdge(v: unknown): v is GraphEdge {
  return isObject(v) && typeof v.id === "string" && typeof v.source === "string" && typeof v.target === "string";
}
const isAnyObject = (v: unknown): v is never => isObject(v);

function normalNode(n: GraphNode): GraphNode {
  const p = n.position as unknown;
  const ok = isObject(p) && typeof p.x === "number" && typeof p.y === "number";
  const d = n.data;
  const fixLabel = typeof d.label !== "string";
  if (ok && !fixLabel) return n;
  return {
    ...n,
    position: ok ? n.position : { x: 0, y: 0 },
    data: fixLabel ? { ...d, label: "", trigger: d.trigger ?? null } : d,
  };
}

function viewportOf(v: unknown): BoardViewport | undefined {
  if (!isObject(v) || typeof v.x !== "number" || typeof v.y !== "number" || typeof v.zoom !== "number") return undefined;
  return { x: v.x, y: v.y, zoom: v.zoom, followMode: typeof v.followMode === "boolean" ? v.followMode : true };
}

function minutesOf(v: unknown): MinutesState | undefined {
  if (!isObject(v)) return undefined;
  const e = emptyMinutesState();
  return {
    markdown: typeof v.markdown === "string" ? v.markdown : e.markdown,
    lastFormattedRawId: typeof v.lastFormattedRawId === "string" ? v.lastFormattedRawId : null,
    protectedRanges: Array.isArray(v.protectedRanges) ? (v.protectedRanges as MinutesState["protectedRanges"]) : [],
    lastFormattedAt: typeof v.lastFormattedAt === "number" ? v.lastFormattedAt : 0,
  };
}

function snapshotFromData(data: Record<string, unknown>): BoardSnapshot {
  const map: Record<string, string> = {};
  if (isObject(data.logIdToNodeId)) {
    for (const [k, v] of Object.entries(data.logIdToNodeId)) if (typeof v === "string") map[k] = v;
  }
  const s: BoardSnapshot = {
    nodes: (arrayOf(data.nodes, isNode) ?? []).map(normalNode),
    edges: arrayOf(data.edges, isEdge) ?? [],
    entries: arrayOf(data.entries, isAnyObject) ?? [],
    logIdToNodeId: map,
    rawSegments: arrayOf(data.rawSegments, isAnyObject) ?? [],
    hasStartedRecording: data.hasStartedRecording === true,
  };
  const viewport = viewportOf(data.viewport);
  if (viewport) s.boardViewport = viewport;
  const transcript = minutesOf(data.transcript);
  if (transcript) s.transcript = transcript;
  if (isObject(data.celestial)) s.celestial = data.celestial as BoardSnapshot["celestial"];
  const speakers = arrayOf(data.speakers, isAnyObject);
  if (speakers) s.speakers = speakers;
  if (typeof data.activeSpeakerId === "string") s.activeSpeakerId = data.activeSpeakerId;
  const topics = arrayOf(data.topics, isAnyObject);
  if (topics) s.topics = topics;
  return s;
}

/** The board in a file's text, or null when the text is not a board file. */
export function readBoardFile(text: string, now: number = Date.now()): ReadBoard | null {
  const fm = parseFrontMatter(text);
  const id = fm?.fields["tessivo-id"];
  const kind = fm?.fields["tessivo-kind"];
  if (!fm || !id || !kind) return null;
  const meta: BoardFileMeta = {
    id,
    kind,
    title: fm.fields.title ?? "Untitled",
    createdAt: parseTime(fm.fields.created, now),
    updatedAt: parseTime(fm.fields.updated, now),
  };
  if (fm.fields.emoji) meta.emoji = fm.fields.emoji;

  const found = findData(fm.body);
  let data: unknown = null;
  if (found && found.json !== "") {
    try {
      data = JSON.parse(found.json);
    } catch {
      data = null;
    }
  }
  if (isObject(data)) {
    const snapshot = snapshotFromData(data);
    if (kind === "transcript" && !snapshot.transcript) {
      const markdown = minutesOfBody(fm.body.slice(0, found!.fenceAt), snapshot);
      // Without minutes the state is made on first use, as for a new board: read and
      // written again, such a file keeps its exact text.
      if (markdown !== "") snapshot.transcript = { ...emptyMinutesState(), markdown };
    }
    return { meta, snapshot, hasData: true };
  }
  const snapshot = emptySnapshot();
  delete snapshot.boardViewport;
  if (kind === "transcript") snapshot.transcript = { ...emptyMinutesState(), markdown: fm.body.trim() };
  return { meta, snapshot, hasData: false };
}
