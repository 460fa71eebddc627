// The pipeline's quip step: choose a kind, ask for the quip in the background and
// hand a result to the quip listeners. The pipeline is composed with it.
import type { QuipStep } from "../../session/recording/quips";
import { generateHonneQuip } from "./generateHonneQuip";
import { getHonneStyle, pickHonneKind } from "./honneSettings";
import { publishHonneQuip } from "./quipFeed";

/** Quips arrive in the order their replies do; none waits for an earlier one. */
export const honneQuipStep: QuipStep = (statement, earlier, utteranceId) => {
  const kind = pickHonneKind(getHonneStyle(), earlier.length >= 2);
  return generateHonneQuip(statement, earlier, kind).then((text) => {
    if (text === null) return;
    const now = Date.now();
    publishHonneQuip({ id: `honne-${utteranceId}-${now}`, text, kind, createdAt: now });
  });
};
