// How a graph node looks from its data: colours, size class, draft and stage state.
import type { GraphNodeData, NodeTrigger } from "../../../model/types";

export const TRIGGER_RGB: Record<NodeTrigger, string> = {
  anchor: "108,76,255",
  branch: "77,124,255",
  contrast: "255,107,138",
  summary: "34,197,94",
};
export const NO_COLOUR_RGB = "148,148,158";
export const FALLBACK_RGB = "108,76,255";

export const BURST_EMOJI: Record<NodeTrigger | "none", { emoji: string[]; colour: string }> = {
  anchor: { emoji: ["⚓", "💡", "✨", "🎯", "💫"], colour: "#f59e0b" },
  branch: { emoji: ["🌿", "💫", "🔀", "⭐", "✨"], colour: "#10b981" },
  contrast: { emoji: ["⚡", "🔥", "💥", "✨", "🌀"], colour: "#ef4444" },
  summary: { emoji: ["🎯", "✅", "💎", "🌟", "🎉"], colour: "#8b5cf6" },
  none: { emoji: ["✨", "💬", "⭐", "💫", "🗣️"], colour: "#6b7280" },
};

export const TONE_TINTS: Record<string, { ring: string; dot: string }> = {
  confused: { ring: "rgba(90,120,180,0.12)", dot: "#7d93c7" },
  frustrated: { ring: "rgba(255,120,82,0.14)", dot: "#ff875d" },
  positive: { ring: "rgba(56,191,122,0.14)", dot: "#33c47a" },
  settled: { ring: "rgba(86,173,128,0.12)", dot: "#55b980" },
};
export const DEFAULT_TONE = { ring: "rgba(10,132,255,0.08)", dot: "#5aa8ff" };

export function toneTint(tone: string | undefined) {
  return (tone && TONE_TINTS[tone]) || DEFAULT_TONE;
}

export interface NodeLook {
  large: boolean;
  /** RGB triple as "r,g,b". */
  rgb: string;
  /** True when the user picked a colour (not the no-colour choice). */
  chosen: boolean;
  noColour: boolean;
  borderColour: string;
  glassBackground: boolean;
  textColour: string;
  gradientLabel: boolean;
}

export function nodeLook(d: GraphNodeData): NodeLook {
  const large = d.customLarge ?? d.trigger === "anchor";
  const hasAccent = "customAccent" in d && d.customAccent !== undefined;
  const noColour = hasAccent && d.customAccent === null;
  const chosen = hasAccent && d.customAccent != null;
  const key = hasAccent ? d.customAccent : d.trigger;
  const rgb = noColour ? NO_COLOUR_RGB : key ? TRIGGER_RGB[key] ?? FALLBACK_RGB : FALLBACK_RGB;
  let borderColour: string;
  if (noColour) borderColour = `rgba(${NO_COLOUR_RGB},0.45)`;
  else if (chosen) borderColour = `rgba(${rgb},0.85)`;
  else if (d.trigger) borderColour = `rgba(${rgb},0.55)`;
  else borderColour = `rgba(${NO_COLOUR_RGB},0.45)`;
  return {
    large,
    rgb,
    chosen,
    noColour,
    borderColour,
    glassBackground: chosen || !!d.trigger,
    textColour: chosen ? `rgb(${rgb})` : "var(--text-primary)",
    gradientLabel: d.trigger === "anchor" && !hasAccent,
  };
}

export function isDraft(d: GraphNodeData): boolean {
  const stage = d.analysisStage as string | undefined;
  return stage === "draft" || (!!d.provisional && (stage ?? "committed") !== "committed");
}

/** Opacity and filter by state, first that applies. */
export function stageLook(d: GraphNodeData, editing: boolean): { opacity: number; filter: string } {
  const stage = d.analysisStage as string | undefined;
  if (editing) return { opacity: 0.99, filter: "none" };
  if (isDraft(d)) return { opacity: 0.56, filter: "saturate(0.56) brightness(1.02)" };
  if (stage === "split") return { opacity: 0.86, filter: "saturate(0.86)" };
  if (stage === "grown") return { opacity: 0.94, filter: "saturate(0.96)" };
  if (stage === "linked") return { opacity: 0.98, filter: "none" };
  if (d.isDrift) return { opacity: 0.5, filter: "none" };
  return { opacity: Math.max(0.24, d.vitality ?? 1), filter: "none" };
}

/** The entrance animation: final scale and duration in seconds. */
export function entrance(d: GraphNodeData): { scale: number[]; duration: number } {
  const vitality = d.vitality ?? 1;
  if (isDraft(d)) return { scale: [0.82, 1], duration: 0.18 };
  if (vitality < 0.5) return { scale: [0.82, 0.92 + 0.16 * vitality], duration: 2 };
  return { scale: [0.82, 1.02, 1], duration: vitality < 1 ? 2 : 0.42 };
}

export function burstSize(trigger: NodeTrigger | null): "big" | "small" | null {
  if (trigger === "anchor" || trigger === "summary") return "big";
  if (trigger === "branch" || trigger === "contrast") return "small";
  return null;
}

/** Only http and https addresses may be opened from a node. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== "string") return false;
  try {
    const u = new URL(url);
    return u.protocol === "http:" || u.protocol === "https:";
  } catch {
    return false;
  }
}

/** Image data is shown only when it is a data address of an image. */
export function isImageData(src: unknown): src is string {
  return typeof src === "string" && /^data:image\/[a-z0-9.+-]+[;,]/i.test(src);
}
