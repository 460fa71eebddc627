// @vitest-environment node
// Quips against a loopback model server speaking the Ollama chat interface.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { honnePrompt, honneUserText } from "../../ai/honne";
import { setServiceHostsForTesting } from "../../ai/hosts";
import { installFakeSettings } from "../../ai/testing/fakeSettings";
import { startFakeServer, type FakeServer } from "../../ai/testing/fakeServer";
import { until } from "../../ai/testing/waitFor";
import { writeSetting } from "../../settings/settingsStore";
import { generateHonneQuip } from "./generateHonneQuip";
import { subscribeHonneQuips, type HonneQuip } from "./quipFeed";
import { honneQuipStep } from "./quipStep";

let server: FakeServer;
beforeEach(async () => {
  server = await startFakeServer({ ollamaOriginCheck: true });
  setServiceHostsForTesting({ local: server.url });
  await installFakeSettings({ tessivo_ai_config: { provider: "local", model: "gemma4:e4b", apiKey: "", baseUrl: server.url } });
});
afterEach(async () => {
  setServiceHostsForTesting(null);
  await server.close();
});

const reply = (content: string) => ({ kind: "json" as const, body: { message: { content } } });
const body = (i: number) => server.requests[i].json as { messages: { role: string; content: string }[]; options: Record<string, unknown> };

describe("generateHonneQuip", () => {
  it("asks with the kind's prompt in the chosen language and 80 tokens, cutting the reply to 40", async () => {
    await writeSetting("tessivo_honne_language", "en");
    server.route("POST /api/chat", reply("「本音: " + "x".repeat(60) + "」"));
    const earlier = ["We ship Friday.", "Nobody tests."];
    expect(await generateHonneQuip("  We never ship late.  ", earlier, "gaya-contradiction")).toBe("x".repeat(40));
    const sent = body(0);
    expect(sent.messages.map((m) => m.content)).toEqual([
      honnePrompt("gaya-contradiction", "en"),
      honneUserText("gaya-contradiction", "en", "We never ship late.", earlier),
    ]);
    expect(sent.options).toMatchObject({ num_predict: 80 });
  });

  it("gives nothing on a failed call, an empty reply, a blank statement or with the model switched off", async () => {
    server.sequence("POST /api/chat", [{ kind: "text", status: 500, body: "boom" }, { kind: "close" }, reply("「」")]);
    expect(await generateHonneQuip("予算は足ります", [], "gaya-snark")).toBeNull();
    expect(await generateHonneQuip("予算は足ります", [], "gaya-snark")).toBeNull();
    expect(await generateHonneQuip("予算は足ります", [], "inner-excess")).toBeNull();
    expect(server.requests).toHaveLength(3);
    expect(await generateHonneQuip("   ", [], "gaya-snark")).toBeNull();
    await writeSetting("tessivo_ai_enabled", false);
    expect(await generateHonneQuip("予算は足ります", [], "gaya-snark")).toBeNull();
    expect(server.requests).toHaveLength(3);
  });
});

describe("the pipeline's quip step", () => {
  it("sends a quip record named after the utterance to every listener", async () => {
    await writeSetting("tessivo_honne_style", "inner");
    await writeSetting("tessivo_honne_inner_variety", "excess");
    server.route("POST /api/chat", reply("マジで最高すぎる"));
    const heard: HonneQuip[] = [];
    const off = subscribeHonneQuips((q) => heard.push(q));
    const before = Date.now();
    honneQuipStep("いいと思います", ["a", "b"], "u-7");
    await until(() => heard.length === 1);
    off();
    const quip = heard[0];
    expect(quip).toMatchObject({ text: "マジで最高すぎる", kind: "inner-excess" });
    expect(quip.id).toBe(`honne-u-7-${quip.createdAt}`);
    expect(quip.createdAt).toBeGreaterThanOrEqual(before);
    expect(body(0).messages[0].content).toBe(honnePrompt("inner-excess", "ja"));
  });

  it("sends nothing when the model gives no quip", async () => {
    server.route("POST /api/chat", { kind: "text", status: 503, body: "" });
    const heard = vi.fn();
    const off = subscribeHonneQuips(heard);
    await honneQuipStep("いいと思います", [], "u-8");
    expect(server.requests).toHaveLength(1);
    off();
    expect(heard).not.toHaveBeenCalled();
  });
});
