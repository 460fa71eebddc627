import { bench, describe } from "vitest";
import { ruleBasedNodes } from "./ruleBasedNodes";
import { ruleLabel } from "./ruleLabel";
import { MEETING_SENTENCES } from "./testing/sentences";

// Each run goes through 1,000 sentences: sentences per second = 1,000 × hz.
const BATCH = Array.from({ length: 1_000 }, (_, i) => `${MEETING_SENTENCES[i % MEETING_SENTENCES.length]}`);

describe("rule-based analysis, 1,000 sentences per run", () => {
  bench("ruleLabel", () => {
    for (const s of BATCH) ruleLabel(s);
  });
  bench("ruleBasedNodes", () => {
    for (const s of BATCH) ruleBasedNodes(s);
  });
});
