// @vitest-environment node
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ensureLocalStorage } from "../ai/testing/fakeSettings";
import { startFakeServer, type FakeServer } from "../ai/testing/fakeServer";
import { setKnowledgeHostsForTesting } from "./knowledgeHosts";
import { knowledgeTopic, lookupKnowledge, sentenceFacts, WIKIPEDIA_TIMEOUT_MS } from "./knowledgeLookup";

const model = vi.hoisted(() => ({
  facts: vi.fn(async (): Promise<{ label: string }[]> => []),
  card: vi.fn(async (): Promise<{ definition: string; facts: { label: string }[] } | null> => null),
}));
vi.mock("../ai/knowledge", () => ({ extractKnowledgeFacts: model.facts, askModelKnowledge: model.card }));

ensureLocalStorage();
let ja: FakeServer;
let en: FakeServer;
const path = (title: string) => `GET /api/rest_v1/page/summary/${encodeURIComponent(title)}`;
const summary = (extract: string, extra: Record<string, unknown> = {}) => ({
  kind: "json" as const,
  body: { type: "standard", extract, extract_html: "<b>html</b>", ...extra },
});

beforeAll(async () => {
  ja = await startFakeServer();
  en = await startFakeServer();
});
afterAll(async () => {
  await ja.close();
  await en.close();
});
beforeEach(() => {
  setKnowledgeHostsForTesting({ wikipedia: { ja: ja.url, en: en.url }, search: "https://search.example" });
  ja.requests.length = 0;
  en.requests.length = 0;
  model.facts.mockClear();
  model.card.mockReset();
  model.card.mockResolvedValue(null);
});
afterEach(() => setKnowledgeHostsForTesting(null));

describe("lookupKnowledge", () => {
  it("uses the Japanese plain-text summary: first sentence, sentence facts, https addresses only", async () => {
    ja.route(
      path("量子 計算"),
      summary("量子計算は量子力学の原理を使う計算である。重ね合わせを利用する方式。短い。エンタングルメントを資源として用いる計算モデルです!", {
        content_urls: { desktop: { page: "javascript:alert(1)" } },
        thumbnail: { source: "http://insecure.example/t.png" },
        originalimage: { source: "https://upload.example/o.png" },
      }),
    );
    const r = await lookupKnowledge("  量子 計算 ");
    expect(r).toEqual({
      definition: "📖 量子計算は量子力学の原理を使う計算である",
      facts: [{ label: "量子計算は量子力学の原理を使う計算である" }, { label: "重ね合わせを利用する方式" }, { label: "エンタングルメントを資源として用いる計算モデルです" }],
      primarySourceUrl: `${ja.url}/wiki/${encodeURIComponent("量子 計算")}`,
      thumbnailUrl: "https://upload.example/o.png",
      source: "wikipedia",
    });
    expect(ja.requests[0].headers.accept).toBe("application/json");
    expect(en.requests).toHaveLength(0);
    expect(model.facts).toHaveBeenCalledWith(expect.stringContaining("量子計算"), "量子 計算");
  });

  it.each([
    ["a missing page", { kind: "json", status: 404, body: { type: "https://mediawiki.org/wiki/HyperSwitch/errors/not_found" } }],
    ["a disambiguation page", { kind: "json", body: { type: "disambiguation", extract: "いくつかの意味" } }],
    ["an empty extract", { kind: "json", body: { type: "standard", extract: "  " } }],
    ["unreadable JSON", { kind: "text", status: 200, body: "<html>" }],
    ["a dropped connection", { kind: "close" }],
  ] as const)("moves on to English after %s", async (_name, reply) => {
    ja.route(path("Rust"), reply as never);
    en.route(path("Rust"), summary("Rust is a language. It is fast and memory safe.", { content_urls: { desktop: { page: "https://en.example/wiki/Rust" } } }));
    const r = await lookupKnowledge("Rust");
    expect(r?.definition).toBe("📖 Rust is a language");
    expect(r?.primarySourceUrl).toBe("https://en.example/wiki/Rust");
  });

  it("gives up on a silent encyclopedia after 4 s and asks the model", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      ja.route(path("謎"), { kind: "hang" });
      en.route(path("謎"), { kind: "hang" });
      model.card.mockResolvedValue({ definition: "よく分からないもの", facts: [{ label: "謎めいている" }] });
      const pending = lookupKnowledge("謎");
      await vi.advanceTimersByTimeAsync(WIKIPEDIA_TIMEOUT_MS * 2 + 10);
      expect(await pending).toEqual({
        definition: "💡 よく分からないもの",
        facts: [{ label: "謎めいている" }],
        primarySourceUrl: `https://search.example/search?q=${encodeURIComponent("謎")}`,
        source: "ai-internal",
      });
    } finally {
      vi.useRealTimers();
    }
  });

  it("finds nothing when both encyclopedias and the model miss, and skips empty labels", async () => {
    ja.route(path("無"), { kind: "json", status: 404, body: {} });
    en.route(path("無"), { kind: "json", status: 404, body: {} });
    expect(await lookupKnowledge("無")).toBeNull();
    expect(await lookupKnowledge("   ")).toBeNull();
  });
});

describe("knowledge helpers", () => {
  it("strips leading emoji, with joiners and modifiers, from the topic", () => {
    expect(knowledgeTopic("📌 予算")).toBe("予算");
    expect(knowledgeTopic("👩‍💻👍🏽 開発")).toBe("開発");
    expect(knowledgeTopic("🎉🎉")).toBe("");
  });

  it("keeps three sentences of 6 to 80 characters, each cut to 30", () => {
    const long = "あ".repeat(40);
    expect(sentenceFacts(`短い。${long}。六文字以上の文。${"い".repeat(81)}。もう一つの文です。四つ目の文です。`)).toEqual([
      { label: "あ".repeat(30) },
      { label: "六文字以上の文" },
      { label: "もう一つの文です" },
    ]);
  });
});
