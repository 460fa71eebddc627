// Tako, the octopus that speaks for the app. Expressions are classes; the motion lives in tako.css.
import { useId } from "react";
import { MASCOT_EXPRESSION_CLASSES, type MascotExpression } from "./mascotTexts";
import "./tako.css";

export interface TakoMascotProps {
  expression?: MascotExpression;
  size?: number;
  className?: string;
  style?: React.CSSProperties;
}

const INK = "#151735";
const WHITE = "#f8f8ff";
const VIOLET = "#6c4cff";

// Tentacles leave the body downward and bend sideways to a terminal: [x0, bend, terminal x, terminal y, colour].
const BACK: [number, number, number, number, string][] = [
  [112, -34, 62, 214, INK],
  [128, -22, 94, 228, VIOLET],
  [146, -10, 128, 236, WHITE],
  [174, 10, 192, 236, WHITE],
  [192, 22, 226, 228, VIOLET],
  [208, 34, 258, 214, INK],
];
const FRONT: [number, number, number, number, string][] = [
  [120, -26, 80, 232, WHITE],
  [138, -14, 112, 244, INK],
  [154, -4, 146, 248, VIOLET],
  [166, 4, 174, 248, VIOLET],
  [182, 14, 208, 244, INK],
  [200, 26, 240, 232, WHITE],
];

function tentaclePath(x0: number, bend: number, tx: number, ty: number): string {
  return `M${x0} 150 C ${x0 + bend * 0.2} 185, ${tx - bend * 0.6} ${ty - 30}, ${tx} ${ty}`;
}

function group(tx: number): string {
  return tx < 130 ? "tako-terminals-left" : tx > 190 ? "tako-terminals-right" : "tako-terminals-centre";
}

export function TakoMascot({ expression = "idle", size = 140, className, style }: TakoMascotProps) {
  const uid = useId().replace(/:/g, "");
  const body = `tako-body-${uid}`;
  const iris = `tako-iris-${uid}`;
  const cls = ["tako-rig", MASCOT_EXPRESSION_CLASSES[expression], className].filter(Boolean).join(" ");
  const tentacles = (list: typeof BACK, layer: string) => (
    <g className={layer}>
      {list.map(([x0, bend, tx, ty, c], i) => (
        <path
          key={i}
          className={`tako-tentacle tako-tentacle-${tx < 130 ? "left" : tx > 190 ? "right" : "centre"}`}
          d={tentaclePath(x0, bend, tx, ty)}
          stroke={c}
          strokeWidth={layer === "tako-back" ? 5 : 6}
          fill="none"
          strokeLinecap="round"
        />
      ))}
    </g>
  );
  const all = [...BACK, ...FRONT];
  return (
    <svg
      className={cls}
      style={{ overflow: "visible", ...style }}
      width={size}
      height={size * 0.8125}
      viewBox="0 0 320 260"
      role="img"
      aria-label={`Tako (${expression})`}
    >
      <defs>
        <linearGradient id={body} x1="0" y1="0" x2="0" y2="1">
          <stop offset="0" stopColor="#6345f6" />
          <stop offset="1" stopColor="#4f2ed2" />
        </linearGradient>
        <radialGradient id={iris} cx="40%" cy="35%" r="70%">
          <stop offset="0" stopColor="#ffffff" />
          <stop offset="1" stopColor="#cfc4ff" />
        </radialGradient>
      </defs>
      <g className="tako-sparks">
        {[
          [40, 60],
          [280, 50],
          [30, 170],
          [292, 160],
        ].map(([x, y], i) => (
          <path key={i} d={`M${x - 5} ${y}h10M${x} ${y - 5}v10`} stroke="#b9bac6" strokeWidth="2" strokeLinecap="round" />
        ))}
        <circle className="tako-spark-top" cx="250" cy="24" r="4" fill="#c9bcff" />
        <circle cx="64" cy="112" r="3" fill="#c9bcff" />
        <circle className="tako-spark-bottom" cx="262" cy="118" r="3.5" fill="#c9bcff" />
      </g>
      <ellipse className="tako-shadow" cx="160" cy="252" rx="92" ry="7" fill="#151735" opacity="0.08" />
      {tentacles(BACK, "tako-back")}
      <g className="tako-body">
        <path d="M72 150 C 72 70, 118 28, 160 28 C 202 28, 248 70, 248 150 Q 160 172 72 150 Z" fill={`url(#${body})`} />
        <ellipse cx="112" cy="82" rx="18" ry="30" fill="#ffffff" opacity="0.18" transform="rotate(-24 112 82)" />
        <g className="tako-face">
          {[128, 192].map((x, i) => (
            <g key={x} className={`tako-eye tako-eye-${i ? "right" : "left"}`}>
              <ellipse cx={x} cy="104" rx="17" ry="19" fill={`url(#${iris})`} />
              <ellipse cx={x + 2} cy="107" rx="9" ry="11" fill="#11142f" />
              <circle cx={x + 6} cy="101" r="3.6" fill="#fff" />
              <circle cx={x - 1} cy="112" r="1.8" fill="#fff" />
              <path className="tako-lid" d={`M${x - 18} 96 Q ${x} 84 ${x + 18} 96`} stroke={INK} strokeWidth="4" fill="none" />
            </g>
          ))}
          <path className="tako-brow tako-brow-left" d="M110 76 Q 126 68 142 74" stroke={INK} strokeWidth="4" fill="none" strokeLinecap="round" />
          <path className="tako-brow tako-brow-right" d="M178 74 Q 194 68 210 76" stroke={INK} strokeWidth="4" fill="none" strokeLinecap="round" />
          <path className="tako-mouth-smile" d="M148 134 Q 160 144 172 134" stroke={INK} strokeWidth="4" fill="none" strokeLinecap="round" />
          <ellipse className="tako-mouth-open" cx="160" cy="138" rx="8" ry="9" fill="#2a1659" />
          <path className="tako-mouth-grin" d="M144 130 Q 160 154 176 130 Z" fill="#2a1659" />
          <ellipse className="tako-cheek" cx="106" cy="130" rx="13" ry="7" fill="#ff8fc8" opacity="0.2" />
          <ellipse className="tako-cheek" cx="214" cy="130" rx="13" ry="7" fill="#ff8fc8" opacity="0.2" />
          <path className="tako-sparkle tako-sparkle-left" d="M100 70 l3 7 7 3 -7 3 -3 7 -3 -7 -7 -3 7 -3z" fill="#fff" />
          <path className="tako-sparkle tako-sparkle-right" d="M222 70 l3 7 7 3 -7 3 -3 7 -3 -7 -7 -3 7 -3z" fill="#fff" />
        </g>
      </g>
      {tentacles(FRONT, "tako-front")}
      <g className="tako-glow" opacity="0.3">
        {all.map(([, , tx, ty], i) => (
          <circle key={i} cx={tx} cy={ty} r="9" fill={VIOLET} />
        ))}
      </g>
      {all.map(([, , tx, ty, c], i) => (
        <circle key={i} className={`tako-terminal ${group(tx)}`} cx={tx} cy={ty} r="5" fill={WHITE} stroke={c === VIOLET ? VIOLET : INK} strokeWidth="2" />
      ))}
    </svg>
  );
}

export default TakoMascot;
