// Pure helpers of the board register: empty records, default names and speakers.
import type { BoardKind, BoardMeta, BoardSnapshot, MinutesState, Speaker } from "./types";

/** A board with nothing in it yet; it has no viewport until a canvas has placed it. */
export function emptySnapshot(): BoardSnapshot {
  return {
    nodes: [],
    edges: [],
    logIdToNodeId: {},
    entries: [],
    rawSegments: [],
    hasStartedRecording: false,
  };
}

export function emptyMinutesState(): MinutesState {
  return { markdown: "", lastFormattedRawId: null, protectedRanges: [], lastFormattedAt: 0 };
}

export const KIND_NAMES: Record<BoardKind, string> = { board: "ボード", transcript: "議事録", celestial: "天体" };

/** A record read without a kind counts as a graph board. */
export function boardKindOf(board: Pick<BoardMeta, "kind"> | undefined): string {
  return board?.kind || "board";
}

/** "ボード N", "議事録 N" or "天体 N", N being the number of boards of that kind + 1. */
export function defaultBoardName(boards: readonly BoardMeta[], kind: BoardKind): string {
  const count = boards.filter((b) => boardKindOf(b) === kind).length;
  return `${KIND_NAMES[kind] ?? KIND_NAMES.board} ${count + 1}`;
}

export const DEFAULT_SPEAKERS: readonly Speaker[] = [
  { id: "s0", label: "Speaker 1" },
  { id: "s1", label: "Speaker 2" },
];
export const MAX_SPEAKERS = 5;

/** The board's speakers, or the default pair. */
export function speakersOf(snapshot: BoardSnapshot | null | undefined): Speaker[] {
  return snapshot?.speakers ? [...snapshot.speakers] : DEFAULT_SPEAKERS.map((s) => ({ ...s }));
}

/** Appends "s<n>" / "Speaker <n+1>" with the lowest n whose id is free, so ids stay unique after
 *  a removal; a list of five stays as it is. */
export function addSpeaker(list: readonly Speaker[]): Speaker[] {
  if (list.length >= MAX_SPEAKERS) return [...list];
  const used = new Set(list.map((s) => s.id));
  let n = 0;
  while (used.has(`s${n}`)) n++;
  return [...list, { id: `s${n}`, label: `Speaker ${n + 1}` }];
}

export const SPEAKER_COLORS_LIGHT = ["#007aff", "#34c759", "#ff9f0a", "#af52de", "#ff3b30"] as const;
export const SPEAKER_COLORS_DARK = ["#00d4ff", "#00e87a", "#ffaa00", "#c060ff", "#ff2d78"] as const;

function systemPrefersDark(): boolean {
  try {
    return typeof window !== "undefined" && window.matchMedia?.("(prefers-color-scheme: dark)").matches === true;
  } catch {
    return false;
  }
}

/**
 * The speaker's colour: its position in the list, or for an unknown id the number its
 * digits form, modulo 5; the dark palette when the system prefers dark at this moment.
 */
export function speakerColor(speakers: readonly Speaker[], id: string, dark: boolean = systemPrefersDark()): string {
  const palette = dark ? SPEAKER_COLORS_DARK : SPEAKER_COLORS_LIGHT;
  let index = speakers.findIndex((s) => s.id === id);
  if (index < 0) {
    const digits = id.replace(/\D/g, "");
    index = digits ? Number(BigInt(digits) % 5n) : 0;
  }
  return palette[index % 5];
}

/** The name the speaker pill shows: the label, else the id's last character, else "?". */
export function speakerPillLabel(speakers: readonly Speaker[], id: string): string {
  const found = speakers.find((s) => s.id === id);
  if (found) return found.label;
  return id.length > 0 ? id.slice(-1) : "?";
}
