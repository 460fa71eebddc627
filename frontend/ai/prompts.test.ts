import { describe, expect, it } from "vitest";
import type { GraphNode, NodeTrigger } from "../model/types";
import { writeSetting } from "../settings/settingsStore";
import { INCREMENTAL_CORE_PROMPT, INCREMENTAL_OLLAMA_PROMPT } from "./debugPrompts";
import { graphContextText, incrementalSystemPrompt, incrementalUserPrompt, parseIncrementalReply } from "./incremental";
import { minutesSystemText } from "./minutesPrompts";
import {
  PROMPT_DEFS,
  clearPromptOverride,
  getTranscriptRealtimePrompt,
  hasPromptOverride,
  promptKey,
  readPrompt,
  setPromptOverride,
} from "./promptStore";
import { installFakeSettings } from "./testing/fakeSettings";

const node = (id: string, label: string, trigger: NodeTrigger | null = null): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x: 0, y: 0 },
  data: { label, trigger },
});

describe("the prompt store", () => {
  it("names the six keys in snake case", () => {
    expect(PROMPT_DEFS.map((d) => promptKey(d.id))).toEqual([
      "tessivo_prompt_transcript_realtime",
      "tessivo_prompt_transcript_review",
      "tessivo_prompt_transcript_final_polish",
      "tessivo_prompt_review",
      "tessivo_prompt_incremental_core",
      "tessivo_prompt_incremental_ollama",
    ]);
  });

  it("answers with an override at the next read, an empty one included, and the default after clearing", () => {
    const def = PROMPT_DEFS[0].defaultValue;
    expect(getTranscriptRealtimePrompt()).toBe(def);
    setPromptOverride("transcriptRealtime", "自分のプロンプト");
    expect(hasPromptOverride("transcriptRealtime")).toBe(true);
    expect(minutesSystemText("local", "transcriptRealtime")).toBe("自分のプロンプト");
    expect(minutesSystemText("apple", "transcriptRealtime")).toMatch(/^あなたは業務会議・教育.*してください。\n\n自分のプロンプト$/s);
    setPromptOverride("transcriptRealtime", "");
    expect(readPrompt("transcriptRealtime", def)).toBe("");
    clearPromptOverride("transcriptRealtime");
    expect(hasPromptOverride("transcriptRealtime")).toBe(false);
    expect(readPrompt("transcriptRealtime", def)).toBe(def);
  });
});

describe("node-generation prompts", () => {
  it("picks the prompt by provider and appends a non-blank user context", async () => {
    await installFakeSettings();
    expect(incrementalSystemPrompt("openrouter")).toBe(INCREMENTAL_CORE_PROMPT);
    expect(incrementalSystemPrompt("apple")).toBe(INCREMENTAL_OLLAMA_PROMPT);
    await writeSetting("tessivo_ai_user_context", "   ");
    expect(incrementalSystemPrompt("local")).toBe(INCREMENTAL_OLLAMA_PROMPT);
    await writeSetting("tessivo_ai_user_context", "  スプリントレビュー\n参加者 4 名 ");
    expect(incrementalSystemPrompt("claude")).toBe(
      INCREMENTAL_CORE_PROMPT + "\n\n## この会議・場面のコンテキスト（ユーザー設定）\nスプリントレビュー\n参加者 4 名",
    );
  });

  it("lays out the user text per provider family", () => {
    const nodes = [node("n1", "予算", "anchor")];
    expect(incrementalUserPrompt("claude", "テスト", ["a", "b", "c", "d"], nodes)).toBe(
      '[グラフ:1件]\nn1: "予算" anchor\n直近: b → c → d\n発言: 「テスト」',
    );
    expect(incrementalUserPrompt("ollama", "テスト", ["a", "b", "c"], nodes)).toBe('[グラフ:1件]\nn1: "予算" anchor\n直近:b / c\n発言:テスト');
    expect(incrementalUserPrompt("apple", "テスト", [], [])).toBe("発言:テスト");
    expect(incrementalUserPrompt("gemini", "テスト", [], [])).toBe("発言: 「テスト」");
  });

  it("shows at most 24 nodes: the best-matching 18 and the last 6", () => {
    const nodes = Array.from({ length: 30 }, (_, i) => node(`n${i}`, i === 3 ? "決済 API 移行" : i === 9 ? "API 移行" : `話題${i}`));
    const text = graphContextText(nodes, "決済 API の移行");
    const lines = text.split("\n");
    expect(lines[0]).toBe("[グラフ:全30件 / 関連24件表示]");
    expect(lines[1]).toBe('n3: "決済 API 移行" null');
    expect(lines[2]).toBe('n9: "API 移行" null');
    // Zero scores keep node order, then the last six close the section.
    expect(lines[3]).toBe('n0: "話題0" null');
    expect(lines.slice(19, 25)).toEqual(["n24", "n25", "n26", "n27", "n28", "n29"].map((id) => `${id}: "${id.replace("n", "話題")}" null`));
    expect(text.endsWith("\n")).toBe(true);
    expect(lines).toHaveLength(26);
  });

  it("shows the last 24 without an utterance and nothing for no nodes", () => {
    const nodes = Array.from({ length: 26 }, (_, i) => node(`n${i}`, `話題${i}`));
    const lines = graphContextText(nodes, "").split("\n");
    expect(lines[0]).toBe("[グラフ:全26件 / 関連24件表示]");
    expect(lines[1]).toBe('n2: "話題2" null');
    expect(graphContextText([], "x")).toBe("");
  });

  it.each([
    ['```json\n{"nodes":[]}\n```', []],
    ["not json", null],
    ['[{"label":"x"}]', null],
    ['{"label":"x"}', null],
    [
      JSON.stringify({
        nodes: [
          { action: "grow", label: " 予算上限 ", trigger: "contrast", level: "SIDE", targetId: "n1", emoji: "💰" },
          { action: "delete", label: "採用計画", trigger: "maybe", level: "TOP", targetId: "" },
          { label: "" },
        ],
      }),
      [
        { label: "予算上限", trigger: "contrast", level: "SIDE", action: "grow", targetId: "n1", emoji: "💰" },
        { label: "採用計画", trigger: null },
      ],
    ],
  ])("parseIncrementalReply(%s)", (reply, expected) => {
    expect(parseIncrementalReply(reply)).toEqual(expected);
  });
});
