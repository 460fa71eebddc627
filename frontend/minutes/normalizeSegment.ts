// Cleaning of one recognised utterance before it is sent for formatting, and its line in the request.
import type { RawSegment } from "../model/types";
import { segmentsAfter } from "../model/unformattedRaw";

/** Words the recogniser gets wrong in these meetings, fixed in this order. */
const RECOGNITION_FIXES: readonly [RegExp, string][] = [
  [/ぶりとう/g, "ブリトー"],
  [/ぶりっと/g, "ブリトー"],
  [/フリホレス|ふりほーれす/g, "フリホーレス"],
  [/テックスメックス/g, "Tex-Mex"],
  [/記事録/g, "議事録"],
  [/過剰書き/g, "箇条書き"],
  [/ボールト(?=だっ|や|の|・)/g, "太字"],
  // A sentence the recogniser heard twice: "7時に起きて…その後も7時に起きて…".
  [/([0-9０-９]+時(?:くらい)?に起きて[^\n、。]{0,10})その後も\1/g, "$1"],
];

const JAPANESE_FILLERS: readonly RegExp[] = [
  /えーと|えっと|あのー|そのー|うーん|んーと|ていうか/g,
  /あの[ー〜]?(?=\s|$)/g,
  /(?:まあ|ほら|なんか)(?=\s|$)/g,
  /ちょっと(?=[\s、。]|$)/g,
];

const ENGLISH_FILLERS = /\b(?:u[hm][hm]*|like|you know|well|so+|i mean)\b/gi;

/** The utterance with recognition fixes applied, fillers removed and white space collapsed. */
export function normalizeSegmentText(text: string): string {
  let out = text;
  for (const [pattern, written] of RECOGNITION_FIXES) out = out.replace(pattern, written);
  for (const pattern of JAPANESE_FILLERS) out = out.replace(pattern, "");
  out = out.replace(ENGLISH_FILLERS, "");
  return out.replace(/\s{2,}/g, " ").trim();
}

/** "[name] text" when the segment names its speaker, else the text alone. */
export function segmentLine(segment: Pick<RawSegment, "speakerId" | "speakerLabel">, normalizedText: string): string {
  const name = segment.speakerLabel || segment.speakerId;
  return name ? `[${name}] ${normalizedText}` : normalizedText;
}

export interface PreparedSegment {
  segment: RawSegment;
  text: string;
}

/**
 * The segments after `lastFormattedRawId` (all of them when it is null or not found),
 * finalized only, with their normalized texts; those that normalize to nothing are left out.
 */
export function unformattedSegments(raw: readonly RawSegment[], lastFormattedRawId: string | null): PreparedSegment[] {
  const out: PreparedSegment[] = [];
  for (const segment of segmentsAfter(raw, lastFormattedRawId)) {
    const text = normalizeSegmentText(segment.text);
    if (text !== "") out.push({ segment, text });
  }
  return out;
}
