import { describe, expect, it } from "vitest";
import { resetGraphStore, useGraphStore } from "../graph/graphStore";
import { addKnowledgeNote } from "../graph/knowledgeActions";
import { firstSentence, sentenceFacts } from "../graph/knowledgeLookup";
import { PARSE_FAILED_CHARS, PARSE_FAILED_SAID, parseFailedText, recentMarkdownTail, TAIL_CHARS } from "../minutes/formatterRules";

describe("every cut of user text keeps an emoji whole", () => {
  const EMOJI = "😀";
  const loneHalf = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  // The emoji's two halves sit on both sides of a cut after `at` units from the start, or from the end.
  const acrossHead = (at: number) => "a".repeat(at - 1) + EMOJI + "b".repeat(10);
  const acrossTail = (at: number) => "b".repeat(10) + EMOJI + "a".repeat(at - 1);

  async function stickyText(definition: string): Promise<string> {
    resetGraphStore();
    const id = useGraphStore.getState().captureNode("予算", "b1");
    await addKnowledgeNote(id, async () => ({ definition, facts: [], primarySourceUrl: "u", source: "wikipedia" }));
    return useGraphStore.getState().nodes.find((n) => n.data.isSticker)?.data.label ?? "";
  }

  it.each([
    ["the minutes tail sent to the model", () => recentMarkdownTail(acrossTail(TAIL_CHARS)), "a".repeat(TAIL_CHARS - 1)],
    ["the parse-failure banner", () => parseFailedText(acrossHead(PARSE_FAILED_CHARS)), `${PARSE_FAILED_SAID}\nJSON parse failed: ${"a".repeat(PARSE_FAILED_CHARS - 1)}`],
    ["the knowledge card's first sentence", () => firstSentence(acrossHead(80)), "a".repeat(79)],
    ["a sentence fact", () => sentenceFacts(acrossHead(30))[0].label, "a".repeat(29)],
    ["the knowledge note", () => stickyText(acrossHead(100)), "a".repeat(99)],
  ])("%s", async (_name, cut, expected) => {
    const out = await cut();
    expect(out).toBe(expected);
    expect(out).not.toMatch(loneHalf);
  });
});
