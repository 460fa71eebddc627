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
import { readYamlScalar, yamlScalar } from "./yamlScalar";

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

/** The Mermaid line of a node; null for nodes the diagram leaves out. */
export function mermaidNodeLine(n: GraphNode): string | null {
  if (n.data.isLive || n.data.isSticker) return null;
  const emoji = n.data.emoji || (n.data.trigger ? TRIGGER_EMOJI[n.data.trigger] : undefined) || PLAIN_EMOJI;
  const label = String(n.data.label ?? "")
    .replace(/"/g, "'")
    .replace(/\n/g, " ");
  return `  ${n.id}["${emoji} ${label}"]`;
}

export const mermaidEdgeLine = (e: GraphEdge): string => `  ${e.source} --> ${e.target}`;

/** The Mermaid section around its node and edge lines (none without nodes). */
export function mermaidLines(snapshot: BoardSnapshot, nodeLines: readonly (string | null)[], edgeLines: readonly string[]): string[] {
  if (snapshot.nodes.length === 0) return [];
  return ["```mermaid", "graph TD", ...nodeLines.filter((l): l is string => l !== null), ...edgeLines, "```"];
}

export const logItem = (e: LogEntry): string => String(e.text ?? "").trim();

/** The log section around its item texts (none when every text is empty). */
export function logLines(items: readonly string[]): string[] {
  const kept = items.filter((t) => t !== "");
  if (kept.length === 0) return [];
  return [LOG_HEADING, "", ...kept.map((t) => `- ${t}`)];
}

function mermaidSection(snapshot: BoardSnapshot): string[] {
  return mermaidLines(snapshot, snapshot.nodes.map(mermaidNodeLine), snapshot.edges.map(mermaidEdgeLine));
}

function logSection(entries: readonly LogEntry[]): string[] {
  return logLines(entries.map(logItem));
}

/** The unformatted texts as their own paragraphs after the minutes. */
function rawTail(snapshot: BoardSnapshot): string {
  return unformattedRawTexts(snapshot.rawSegments, snapshot.transcript?.lastFormattedRawId).join("\n\n");
}

/** Where the unformatted texts go in the minutes: where the editor showed them, else at the end. */
function rawPlace(minutes: string, rawAt: number | undefined): number {
  return rawAt !== undefined && Number.isInteger(rawAt) && rawAt >= 0 && rawAt < minutes.length ? rawAt : minutes.length;
}

/** The minutes with what was said since their last formatting where the editor shows it (after
 *  the minutes unless the user wrote below it), so the note shows all of the meeting in order. */
function minutesBody(snapshot: BoardSnapshot): string {
  const minutes = snapshot.transcript?.markdown ?? "";
  const tail = rawTail(snapshot);
  if (tail === "") return minutes;
  const at = rawPlace(minutes, snapshot.transcript?.rawAt);
  const head = minutes.slice(0, at).replace(/\s+$/, "");
  const rest = minutes.slice(at).replace(/^\n+/, "");
  return [head, tail, rest].filter((part) => part !== "").join("\n\n");
}

/** The minutes of a body written by `minutesBody`: the raw tail it added is not minutes. */
function minutesOfBody(body: string, snapshot: BoardSnapshot): string {
  const text = body.trim();
  const tail = rawTail(snapshot);
  if (tail === "") return text;
  if (text === tail) return "";
  return text.endsWith(`\n\n${tail}`) ? text.slice(0, -tail.length).trim() : text;
}

/** A graph board's body from its two sections. */
export function graphBody(mermaid: readonly string[], log: readonly string[]): string {
  return [mermaid, log]
    .filter((s) => s.length > 0)
    .map((s) => s.join("\n"))
    .join("\n\n");
}

/** The body of any board but a graph board's (null for a graph board). */
export function plainBodyOf(kind: string, snapshot: BoardSnapshot): string | null {
  if (kind === "transcript") return minutesBody(snapshot);
  if (kind === "celestial") return CELESTIAL_BODY;
  if (kind !== "board") return "";
  return null;
}

function bodyOf(kind: string, snapshot: BoardSnapshot): string {
  return plainBodyOf(kind, snapshot) ?? graphBody(mermaidSection(snapshot), logSection(snapshot.entries ?? []));
}

/** The data record in its file order; absent fields are left out. */
export function dataRecord(s: BoardSnapshot): Record<string, unknown> {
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
  return boardFileText(board, now, bodyOf(kind, snapshot), JSON.stringify(dataRecord(snapshot)));
}

/** The file text around a body and the data block's JSON. */
export function boardFileText(board: BoardFileRecord, now: number, body: string, json: string): string {
  const kind = board.kind || "board";
  const lines = ["---", `tessivo-kind: ${yamlScalar(kind)}`, `tessivo-id: ${yamlScalar(board.id)}`, `title: ${yamlScalar(board.name ?? "")}`];
  if (board.emoji) lines.push(`emoji: ${yamlScalar(board.emoji)}`);
  lines.push(`created: ${isoTime(board.createdAt)}`, `updated: ${isoTime(now)}`, "---", "");
  lines.push(bodyInFile(body), "", DATA_FENCE, json, "```");
  return lines.join("\n") + "\n";
}

/** The body as the file holds it: a data fence line typed in the minutes is moved off the line
 *  start (still a fence to Markdown), so the first data block of a file is always its data. */
function bodyInFile(body: string): string {
  return body.includes(DATA_FENCE) ? body.replace(/^(?=```tessivo-data(?:\n|$))/gm, " ") : body;
}

/** The text without its front matter's "updated" line: what a write would change besides the time. */
function withoutUpdatedLine(text: string): string {
  if (!text.startsWith("---\n")) return text;
  const end = text.indexOf("\n---\n", 4);
  if (end < 0) return text;
  const lines = text.slice(4, end).split("\n").filter((line) => !line.startsWith("updated:"));
  return "---\n" + lines.join("\n") + text.slice(end);
}

const frontMatterEnd = (text: string) => (text.startsWith("---\n") ? text.indexOf("\n---\n", 4) : -1);

/** Whether two board file texts say the same, apart from the time of their write. */
export function sameBoardFileText(a: string, b: string): boolean {
  if (a === b) return true;
  // Only front-matter lines may differ: texts whose rest differs in length differ, found
  // without copying a large board's text.
  const endA = frontMatterEnd(a);
  const endB = frontMatterEnd(b);
  if (endA >= 0 && endB >= 0 && a.length - endA !== b.length - endB) return false;
  return withoutUpdatedLine(a) === withoutUpdatedLine(b);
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
    fields[key as keyof FrontMatter["fields"]] = readYamlScalar(line.slice(colon + 1).trim());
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

/** Where the data block's JSON sits: after the first fence line of the body, up to the next "\n```". */
function findData(body: string): { json: string; fenceAt: number } | null {
  const open = `${DATA_FENCE}\n`;
  let at = body.indexOf(open);
  while (at > 0 && body[at - 1] !== "\n") at = body.indexOf(open, at + 1);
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
  const out: BoardViewport = { x: v.x, y: v.y, zoom: v.zoom, followMode: typeof v.followMode === "boolean" ? v.followMode : true };
  if (typeof v.chosenByUser === "boolean") out.chosenByUser = v.chosenByUser;
  return out;
}

function minutesOf(v: unknown): MinutesState | undefined {
  if (!isObject(v)) return undefined;
  const e = emptyMinutesState();
  return {
    markdown: typeof v.markdown === "string" ? v.markdown : e.markdown,
    lastFormattedRawId: typeof v.lastFormattedRawId === "string" ? v.lastFormattedRawId : null,
    protectedRanges: Array.isArray(v.protectedRanges) ? (v.protectedRanges as MinutesState["protectedRanges"]) : [],
    lastFormattedAt: typeof v.lastFormattedAt === "number" ? v.lastFormattedAt : 0,
    ...(typeof v.rawAt === "number" && Number.isInteger(v.rawAt) && v.rawAt >= 0 ? { rawAt: v.rawAt } : {}),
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
  if (kind === "transcript") snapshot.transcript = { ...emptyMinutesState(), markdown: fm.body.trim() };
  return { meta, snapshot, hasData: false };
}

const SAVED_FIELDS = ["tessivo-id", "tessivo-kind", "title", "emoji", "created"] as const;

/** Whether two board file texts hold the same board: the same data block and front matter, the
 *  time of their write aside. What the body shows follows from those. */
export function sameBoardState(a: string, b: string): boolean {
  if (a === b) return true;
  const fa = parseFrontMatter(a);
  const fb = parseFrontMatter(b);
  if (!fa || !fb) return false;
  const da = findData(fa.body);
  const db = findData(fb.body);
  if (!da || !db || da.json === "" || da.json !== db.json) return false;
  return SAVED_FIELDS.every((k) => fa.fields[k] === fb.fields[k]);
}

/**
 * Whether writing this file's board back would give every part of it again: front matter of
 * the known keys only, a data block read whole, and the body the writer makes of that data,
 * nothing after it. Anything else was written by someone else (or cannot be read), and a
 * write over it keeps a copy first.
 */
export function writtenAsTessivoWrites(text: string): boolean {
  const end = frontMatterEnd(text);
  const fm = parseFrontMatter(text);
  if (end < 0 || !fm) return false;
  const seen = new Set<string>();
  for (const line of text.slice(4, end).split("\n")) {
    const colon = line.indexOf(":");
    const key = colon < 0 ? "" : line.slice(0, colon).trim();
    if (!FRONT_KEYS.has(key) || seen.has(key)) return false;
    seen.add(key);
  }
  const read = readBoardFile(text);
  const found = findData(fm.body);
  if (!read?.hasData || !found) return false;
  return fm.body === `\n${bodyInFile(bodyOf(read.meta.kind, read.snapshot))}\n\n${DATA_FENCE}\n${found.json}\n\`\`\`\n`;
}
