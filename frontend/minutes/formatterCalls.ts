// One model call of the formatter each, turned into what the formatter acts on or the banner text of its failure.
import type { AiConfig } from "../ai/aiConfig";
import { parseMinutesOps, polishUserText, type MinutesOperation } from "../ai/minutesPrompts";
import { cleanMinutesText } from "./cleanMinutesText";
import { AI_OFF_TEXT, callErrorText, NO_REPLACE_OP, parseFailedText } from "./formatterRules";
import type { MinutesCall } from "./minutesFormatter";

/** The operations of a realtime pass, or the error to show; no configuration is an error too. */
export async function realtimeOps(call: MinutesCall, config: AiConfig | null, userText: string): Promise<{ ops: MinutesOperation[] | null; error: string | null }> {
  if (!config) return { ops: null, error: AI_OFF_TEXT };
  try {
    const reply = await call(config, "realtime", userText);
    const ops = parseMinutesOps(reply);
    return { ops, error: ops === null ? parseFailedText(reply) : null };
  } catch (e) {
    return { ops: null, error: callErrorText(config.provider, "realtime", e) };
  }
}

/** The cleaned whole document the polish proposes, or the error to show ("" for a plain failure). */
export async function polishProposal(
  call: MinutesCall,
  config: AiConfig | null,
  minutes: string,
  unformatted: string,
): Promise<{ proposal: string | null; error: string }> {
  if (!config) return { proposal: null, error: AI_OFF_TEXT };
  try {
    const reply = await call(config, "polish", polishUserText(minutes, unformatted));
    const ops = parseMinutesOps(reply);
    const op = ops?.find((o) => o.type === "replaceFull" && o.markdown.trim() !== "");
    if (ops === null) return { proposal: null, error: parseFailedText(reply) };
    if (!op) return { proposal: null, error: NO_REPLACE_OP };
    return { proposal: cleanMinutesText(op.markdown), error: "" };
  } catch (e) {
    return { proposal: null, error: callErrorText(config.provider, "polish", e) };
  }
}
