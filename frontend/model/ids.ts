// Identifiers of boards, nodes, topics and utterances.

/** Up to five random base-36 characters: the digits after the point of a random fraction. */
export function randomSuffix(): string {
  return Math.random().toString(36).slice(2, 7);
}

/** `prefix` + "-" + the time in ms in base 36 + "-" + up to five random base-36 characters. */
export function makeId(prefix: string, now: number = Date.now()): string {
  return `${prefix}-${now.toString(36)}-${randomSuffix()}`;
}

/** The one live node's id. */
export const LIVE_NODE_ID = "live-node";

/** "board-" + creation time in ms + "-" + up to five random base-36 characters. */
export function makeBoardId(now: number = Date.now()): string {
  return `board-${now}-${randomSuffix()}`;
}

/** "topic-" + time in ms + "-" + five random base-36 characters. */
export function makeTopicId(now: number = Date.now()): string {
  return `topic-${now}-${randomSuffix().padEnd(5, "0")}`;
}

/** The board id form: "board-", digits, "-", letters or digits. */
export const BOARD_ID_PATTERN = /^board-\d+-[A-Za-z0-9]+$/;

export function isBoardId(id: unknown): id is string {
  return typeof id === "string" && BOARD_ID_PATTERN.test(id);
}

let utteranceCounter = 0;

/** "u-" + a page-wide counter from 1. */
export function nextUtteranceId(): string {
  utteranceCounter += 1;
  return `u-${utteranceCounter}`;
}
