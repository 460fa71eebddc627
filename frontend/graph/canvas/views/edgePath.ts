// The `elegant` edge: a cubic curve leaving and entering along the handles' sides.
export type Side = "top" | "bottom" | "left" | "right";

const DIR: Record<Side, [number, number]> = { top: [0, -1], bottom: [0, 1], left: [-1, 0], right: [1, 0] };

export function asSide(p: unknown): Side {
  return p === "top" || p === "left" || p === "right" || p === "bottom" ? p : "bottom";
}

export function elegantPath(sx: number, sy: number, sp: unknown, tx: number, ty: number, tp: unknown): string {
  const s = asSide(sp);
  const t = asSide(tp);
  const sideways = s === "left" || s === "right" || t === "left" || t === "right";
  const l = Math.max(40, 0.5 * Math.abs(sideways ? tx - sx : ty - sy));
  const [sdx, sdy] = DIR[s];
  const [tdx, tdy] = DIR[t];
  return `M ${sx},${sy} C ${sx + l * sdx},${sy + l * sdy} ${tx + l * tdx},${ty + l * tdy} ${tx},${ty}`;
}

export interface EdgeLook {
  dash: string | undefined;
  width: number;
  opacity: number;
}

export function edgeLook(
  kind: string | undefined,
  isPreview: boolean,
  styleDash: string | undefined,
  selected: boolean,
  hovered: boolean,
): EdgeLook {
  const strong = selected || hovered;
  const reviewOpacity = selected ? 0.95 : hovered ? 0.92 : 0.82;
  if (isPreview) return { dash: styleDash, width: 1.4, opacity: 0.4 };
  switch (kind) {
    case "sticky":
      return { dash: "1 5", width: 1.2 + (strong ? 0.4 : 0), opacity: strong ? 0.6 : 0.42 };
    case "review":
      return { dash: "5 5", width: 3.4 + (strong ? 0.4 : 0), opacity: reviewOpacity };
    case "image":
      return { dash: "2 5", width: 3.4 + (strong ? 0.4 : 0), opacity: reviewOpacity };
    case "knowledge":
      return { dash: "2 4", width: 3.4 + (strong ? 0.4 : 0), opacity: reviewOpacity };
    default:
      return { dash: styleDash || undefined, width: 3.4 + (strong ? 0.4 : 0), opacity: reviewOpacity };
  }
}
