import { IconGraph, IconLines, IconPlanet } from "../../ui/icons";
import { kindStyle } from "./boardKinds";

export function KindIcon({ kind, size = 16 }: { kind: string; size?: number }) {
  const icon = kindStyle(kind).icon;
  if (icon === "lines") return <IconLines size={size} />;
  if (icon === "planet") return <IconPlanet size={size} />;
  return <IconGraph size={size} />;
}

/** The 32 px badge: the board's emoji, else its kind icon. */
export function BoardBadge({ kind, emoji }: { kind: string; emoji?: string }) {
  const st = kindStyle(kind);
  return (
    <span className="tvo-board-badge" style={{ color: st.colour, background: `color-mix(in srgb, ${st.colour} 13%, transparent)` }}>
      {emoji ? <span className="tvo-board-emoji">{emoji}</span> : <KindIcon kind={kind} size={17} />}
    </span>
  );
}

export function KindChip({ kind }: { kind: string }) {
  const st = kindStyle(kind);
  return (
    <span className="tvo-kind-chip" style={{ color: st.colour, background: `color-mix(in srgb, ${st.colour} 12%, transparent)` }}>
      {st.chip}
    </span>
  );
}
