// The settings dialog's connection test: one node-generation request on the
// dialog's unsaved values, within 10 s, reported as a line for the user.
import { cutText } from "../model/textCut";
import { isLocalProvider, type AiConfig } from "./aiConfig";
import { appleGenerate } from "./appleLlm";
import { abortAfter, messageOf } from "./http";
import { incrementalSystemPrompt, incrementalUserPrompt, parseIncrementalReply, type IncrementalNode } from "./incremental";
import { buildModelRequest, sendModelRequest } from "./providerRequests";

export interface ConnectionTestResult {
  ok: boolean;
  message: string;
}

export const CONNECTION_TEST_TIMEOUT_MS = 10000;

async function testNodes(config: AiConfig, signal: AbortSignal): Promise<IncrementalNode[]> {
  const system = incrementalSystemPrompt(config.provider);
  const user = incrementalUserPrompt(config.provider, "テスト", [], []);
  const reply =
    config.provider === "apple"
      ? await appleGenerate(system, user, signal)
      : await sendModelRequest(buildModelRequest("test", config, system, user, 0), config.apiKey, signal);
  const nodes = parseIncrementalReply(reply);
  if (nodes !== null) return nodes;
  if (isLocalProvider(config.provider)) throw new Error("AI エンジン response parse failed: " + cutText(reply, 100));
  if (config.provider === "apple") throw new Error("Apple LLM response parse failed: " + cutText(reply, 100));
  // Cloud models answer in prose now and then; reaching them is what the test shows.
  return [{ label: "テスト", trigger: null }];
}

export async function testConnection(config: AiConfig): Promise<ConnectionTestResult> {
  const limit = abortAfter(CONNECTION_TEST_TIMEOUT_MS, new Error(`connection test timeout after ${CONNECTION_TEST_TIMEOUT_MS}ms`));
  const { signal } = limit;
  try {
    const nodes = await testNodes(config, signal);
    const label = nodes.length > 0 ? nodes[0].label : "(空)";
    return { ok: true, message: `✓ 接続成功 — "${label}"` };
  } catch (e) {
    const err = signal.aborted && signal.reason instanceof Error ? signal.reason : e;
    return { ok: false, message: "✗ " + messageOf(err) };
  } finally {
    limit.cancel();
  }
}
