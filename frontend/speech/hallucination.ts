// Phrases a speech model invents on silence or noise; a text that is only one of them is dropped.
// The list is shared with the native recognizer (native/src/speech_recognizer/hallucination.cpp):
// "phrases" are whole texts, "spans" a start and an end with anything between, "trailers" what may
// follow besides white space. Case and white space follow JavaScript's Unicode rules here; the
// native side folds ASCII case only and knows ASCII white space, U+3000 and U+00A0.
import list from "./hallucinationPhrases.json";

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

const WHOLE = [...list.phrases.map(escape), ...list.spans.map(({ start, end }) => `${escape(start)}.*${escape(end)}`)];
const TRAILERS = [...list.trailers.map(escape), "\\s"];

/** The whole text, ignoring case: one phrase, then only "。", "、", "!", "…" and white space. */
export const HALLUCINATION_PATTERN = new RegExp(`^(?:${WHOLE.join("|")})(?:${TRAILERS.join("|")})*$`, "iu");

export function isHallucination(text: string): boolean {
  return HALLUCINATION_PATTERN.test(text);
}
