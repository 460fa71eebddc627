// The celestial board's planet names: the prompt, the reading of the reply and
// the small client of its own (fixed request forms, 6 s, never fails).
import { cutWithEllipsis } from "../model/textCut";
import { baseOrDefault, isAiEnabled, loadAiConfig, type AiConfig } from "./aiConfig";
import { PLANET_NAME_INSTRUCTION } from "./debugPrompts";
import { serviceHosts } from "./hosts";
import { abortAfter, bodyJson, postJson, type Headers } from "./http";
import { claudeFirstText, geminiReplyText, ollamaReplyText, openaiReplyText } from "./replyText";

const PLANET_BUDGET = 80;
const PLANET_TIMEOUT_MS = 6000;

export function namePlanetPrompt(moonLabels: readonly string[]): string {
  return PLANET_NAME_INSTRUCTION + "\n" + moonLabels.join("\n");
}

// A pictograph with the selectors, tags and joiner that belong to it. Selectors and joiners
// elsewhere stay: a keycap such as 1️⃣ keeps its variation selector and stays whole.
const PICTOGRAPH_RUN = /(?:[\p{Emoji_Presentation}\p{Extended_Pictographic}][\uFE0F\u{E0020}-\u{E007F}]*\u200D?)+/gu;

/** Emoji and pictographs removed (with their joiners and variation selectors), trimmed, at most `limit` units with "…". */
export function shortenPlanetName(text: string, limit = 12): string {
  const plain = text.replace(PICTOGRAPH_RUN, "").trim();
  return cutWithEllipsis(plain, limit);
}

/** The first "label": "..." value of a reply, or null. */
export function readPlanetName(reply: string): string | null {
  const m = /"label"\s*:\s*"([^"]*)"/.exec(reply);
  return m ? m[1] : null;
}

export function planetClientHeaders(config: AiConfig): Headers {
  const key = config.apiKey ?? "";
  switch (config.provider) {
    case "claude":
      return {
        "Content-Type": "application/json",
        "x-api-key": key,
        "anthropic-version": "2023-06-01",
        "anthropic-dangerous-direct-browser-access": "true",
      };
    case "openai":
      return { "Content-Type": "application/json", Authorization: "Bearer " + key };
    case "gemini":
      return { "Content-Type": "application/json", "x-goog-api-key": key };
    default:
      return { "Content-Type": "application/json" };
  }
}

interface PlanetRequest {
  url: string;
  body: Record<string, unknown>;
  read: (body: unknown) => string;
}

function planetRequest(config: AiConfig, prompt: string): PlanetRequest {
  const hosts = serviceHosts();
  const messages = [{ role: "user", content: prompt }];
  switch (config.provider) {
    case "claude":
      return {
        url: hosts.anthropic + "/v1/messages",
        body: { model: config.model || "claude-haiku-4-5-20251001", max_tokens: PLANET_BUDGET, messages },
        read: claudeFirstText,
      };
    case "gemini":
      return {
        url: hosts.gemini + "/v1beta/models/gemini-1.5-flash:generateContent",
        body: { contents: [{ parts: [{ text: prompt }] }], generationConfig: { maxOutputTokens: PLANET_BUDGET } },
        read: geminiReplyText,
      };
    case "openai":
      return {
        url: hosts.openai + "/v1/chat/completions",
        body: { model: config.model || "gpt-4o-mini", messages, max_tokens: PLANET_BUDGET },
        read: openaiReplyText,
      };
    default:
      return {
        url: baseOrDefault(config.baseUrl, hosts.local) + "/api/chat",
        body: { model: config.model, messages, stream: false, options: { num_predict: PLANET_BUDGET } },
        read: ollamaReplyText,
      };
  }
}

function fallbackName(moonLabels: readonly string[]): string {
  return shortenPlanetName(moonLabels[0] ?? "トピック");
}

/** A planet name for the moons' labels; any failure, time-out or switch-off gives the first label. */
export async function namePlanet(moonLabels: readonly string[]): Promise<string> {
  if (moonLabels.length === 0 || !isAiEnabled()) return fallbackName(moonLabels);
  const config = loadAiConfig();
  const req = planetRequest(config, namePlanetPrompt(moonLabels));
  const limit = abortAfter(PLANET_TIMEOUT_MS);
  try {
    const res = await postJson(req.url, req.body, planetClientHeaders(config), limit.signal);
    if (!res.ok) return fallbackName(moonLabels);
    const name = readPlanetName(req.read(await bodyJson(res)));
    const short = name === null ? "" : shortenPlanetName(name);
    return short !== "" ? short : fallbackName(moonLabels);
  } catch {
    return fallbackName(moonLabels);
  } finally {
    limit.cancel();
  }
}
