// The classes and inline styles of a labelled node's frame, from its data and state: the node
// view draws them, and so does the page's entry when it draws a board before the canvas loads.
import type { CSSProperties } from "react";
import type { GraphNodeData } from "../../../model/types";
import { entrance, isDraft, isWebAddress, nodeLook, stageLook, toneTint } from "./nodeLook";

export interface NodeFrameState {
  selected: boolean;
  editing: boolean;
  /** The size the user gave the node, if any. */
  width?: number;
  height?: number;
}

export interface NodeFrame {
  wrapClass: string;
  wrapStyle: CSSProperties;
  nodeClass: string;
  nodeStyle: CSSProperties;
  labelStyle: CSSProperties;
  /** The web address the node's source button opens. */
  source: string | undefined;
  thumb: string | undefined;
}

function stageBackground(stage: string | undefined): string | undefined {
  if (stage === "split") return "color-mix(in srgb, var(--node-default-bg) 72%, var(--node-branch-bg) 28%)";
  if (stage === "grown") return "color-mix(in srgb, var(--node-default-bg) 78%, var(--accent) 22%)";
  if (stage === "linked") return "color-mix(in srgb, var(--node-default-bg) 82%, var(--node-summary-bg) 18%)";
  return undefined;
}

export function nodeFrame(data: GraphNodeData & { isActive?: boolean }, { selected, editing, width, height }: NodeFrameState): NodeFrame {
  const look = nodeLook(data);
  const draft = isDraft(data);
  const stage = data.analysisStage as string | undefined;
  const { opacity, filter } = stageLook(data, editing);
  const enter = entrance(data);
  const active = !!data.isActive;
  const locked = !!data.lockedByUser && !editing;
  const sized = width !== undefined || height !== undefined;
  const knowledge = data.kind === "knowledge";
  const isStatic = editing || selected || active;

  let border = look.borderColour;
  let background = look.glassBackground ? "var(--tvo-node-glass)" : "var(--node-default-bg)";
  let color = look.chosen ? look.textColour : "var(--text-primary)";
  if (locked) {
    border = "var(--node-locked-border)";
    color = "var(--node-locked-text)";
  }
  if (editing) {
    background = "color-mix(in srgb, var(--bg-control) 72%, white 28%)";
    border = "var(--accent)";
  } else {
    background = stageBackground(stage) ?? background;
  }
  const shadowAlpha = active || selected ? 0.5 : 0.32;
  // One soft drop: without a GPU every frame of a pan paints each node's shadow again, and a second,
  // tight contact shadow about doubled that cost for a difference hard to see.
  const shadow = `0 10px 26px -14px rgba(${look.rgb},${shadowAlpha})` + (editing ? ", 0 0 0 1.5px var(--accent)" : "");

  const labelStyle: CSSProperties = look.gradientLabel
    ? {
        backgroundImage: "linear-gradient(100deg, var(--accent), var(--accent-soft))",
        WebkitBackgroundClip: "text",
        backgroundClip: "text",
        color: "transparent",
        fontWeight: 600,
      }
    : look.chosen
      ? { color: look.textColour, fontWeight: 600 }
      : {};

  // The appearance is a CSS animation from opacity 0 and scale 0.82 to the node's own opacity and
  // scale (through the middle scale when there is one); later changes of either ease over the same time.
  const finalScale = enter.scale[enter.scale.length - 1];
  const through = enter.scale.length > 2 ? enter.scale[1] : null;
  const wrapStyle = {
    filter: filter === "none" ? undefined : filter,
    width: width ?? undefined,
    height: height ?? undefined,
    opacity,
    transform: finalScale === 1 ? undefined : `scale(${finalScale})`,
    animationDuration: `${enter.duration}s`,
    transitionDuration: `${enter.duration}s`,
    "--tvo-enter-through": through ?? undefined,
  } as CSSProperties;

  return {
    wrapClass:
      `tvo-node-wrap ${through === null ? "tvo-node-enter" : "tvo-node-enter-through"} ${data.trigger ?? "default"}` +
      (isStatic ? " tvo-node-static" : "") +
      (selected ? " selected" : ""),
    wrapStyle,
    nodeClass: "tvo-node" + (look.large ? " large" : ""),
    nodeStyle: {
      borderColor: border,
      borderStyle: draft || editing || knowledge ? "dashed" : "solid",
      background,
      color,
      boxShadow: shadow,
      maxWidth: sized ? undefined : look.large ? 280 : 240,
      width: sized ? "100%" : undefined,
      height: sized ? "100%" : undefined,
      transform: selected ? "translateY(-1px)" : undefined,
    },
    labelStyle,
    source: knowledge && isWebAddress(data.sourceUrl) ? data.sourceUrl : undefined,
    thumb: knowledge && isWebAddress(data.thumbnailUrl) ? data.thumbnailUrl : undefined,
  };
}

/** The short glow that tells a node's analysis stage, if it has one. */
export function stageGlow(stage: string, tone: string | undefined): { className: string; style: CSSProperties } | null {
  const t = toneTint(tone);
  // A CSS loop rather than a scripted one, so that it rests with the other ambient loops.
  if (stage === "linked") return { className: "tvo-stage-glow tvo-stage-pulse", style: { border: `1px solid ${t.dot}`, boxShadow: `0 0 0 6px ${t.ring}` } };
  // The other two play once, as CSS animations.
  if (stage === "grown") return { className: "tvo-stage-bar", style: { background: t.dot } };
  if (stage === "split") return { className: "tvo-stage-glow tvo-stage-flash", style: { boxShadow: `0 0 0 5px ${t.ring}` } };
  return null;
}
