// Wormholes: dashed violet arcs between the linked bodies, re-read when they change.
import { useEffect, useId, useRef, useState } from "react";
import { worldToScreen } from "../camera";
import { celestialEngine } from "../celestial";
import type { Wormhole } from "../../model/celestialTypes";
import { useFrame } from "./frame";

const ARC_LIFT = 60;
const SHOW_PERCENT_ABOVE = 0.6;

interface Parts {
  wide: SVGPathElement | null;
  thin: SVGPathElement | null;
  grad: SVGLinearGradientElement | null;
  text: SVGTextElement | null;
  group: SVGGElement | null;
}

export function WormholeLayer() {
  const [wormholes, setWormholes] = useState<Wormhole[]>(() => celestialEngine.getWormholes());
  const parts = useRef(new Map<string, Parts>());
  const uid = useId().replace(/:/g, "");

  useEffect(() => {
    setWormholes(celestialEngine.getWormholes());
    return celestialEngine.subscribeCelestialEvents((e) => {
      if (e === "wormhole_updated" || e === "reset") setWormholes(celestialEngine.getWormholes());
    });
  }, []);

  useEffect(() => {
    const ids = new Set(wormholes.map((w) => w.id));
    for (const id of Array.from(parts.current.keys())) if (!ids.has(id)) parts.current.delete(id);
  }, [wormholes]);

  useFrame((f) => {
    for (const w of wormholes) {
      const p = parts.current.get(w.id);
      if (!p?.group) continue;
      const a = f.bodyOf(w.fromBodyId);
      const b = f.bodyOf(w.toBodyId);
      if (!a || !b) {
        p.group.style.display = "none";
        continue;
      }
      p.group.style.display = "";
      const s1 = worldToScreen(f.camera, f.size, a.x, a.y);
      const s2 = worldToScreen(f.camera, f.size, b.x, b.y);
      const cx = (s1.x + s2.x) / 2;
      const cy = (s1.y + s2.y) / 2 - ARC_LIFT;
      const d = `M${s1.x.toFixed(1)} ${s1.y.toFixed(1)} Q${cx.toFixed(1)} ${cy.toFixed(1)} ${s2.x.toFixed(1)} ${s2.y.toFixed(1)}`;
      p.wide?.setAttribute("d", d);
      p.thin?.setAttribute("d", d);
      if (p.grad) {
        p.grad.setAttribute("x1", String(s1.x));
        p.grad.setAttribute("y1", String(s1.y));
        p.grad.setAttribute("x2", String(s2.x));
        p.grad.setAttribute("y2", String(s2.y));
      }
      if (p.text) {
        p.text.setAttribute("x", String(cx));
        p.text.setAttribute("y", String(cy - 8));
      }
    }
  });

  const slot = (id: string): Parts => {
    let p = parts.current.get(id);
    if (!p) {
      p = { wide: null, thin: null, grad: null, text: null, group: null };
      parts.current.set(id, p);
    }
    return p;
  };

  return (
    <svg className="tvo-cel-layer" aria-hidden="true">
      <defs>
        <filter id={`${uid}-blur`} x="-20%" y="-20%" width="140%" height="140%">
          <feGaussianBlur stdDeviation="1" />
        </filter>
      </defs>
      {wormholes.map((w, i) => {
        const p = slot(w.id);
        const gid = `${uid}-g${i}`;
        return (
          <g key={w.id} ref={(el) => void (p.group = el)} style={{ display: "none" }}>
            <defs>
              <linearGradient id={gid} ref={(el) => void (p.grad = el)} gradientUnits="userSpaceOnUse">
                <stop offset="0%" stopColor="#a78bfa" stopOpacity={0.7 * w.strength} />
                <stop offset="50%" stopColor="#e0d0ff" stopOpacity={0.4 * w.strength} />
                <stop offset="100%" stopColor="#a78bfa" stopOpacity={0.7 * w.strength} />
              </linearGradient>
            </defs>
            <path
              ref={(el) => void (p.wide = el)}
              className="tvo-cel-wormhole wide"
              fill="none"
              stroke={`url(#${gid})`}
              strokeWidth={3 * w.strength + 1}
              strokeDasharray="10 5"
              filter={`url(#${uid}-blur)`}
              opacity={0.5}
            />
            <path ref={(el) => void (p.thin = el)} className="tvo-cel-wormhole thin" fill="none" stroke={`url(#${gid})`} strokeWidth={1.5} strokeDasharray="8 5" />
            {w.strength > SHOW_PERCENT_ABOVE && (
              <text ref={(el) => void (p.text = el)} className="tvo-cel-wormhole-label" textAnchor="middle">
                {Math.round(100 * w.strength)}%
              </text>
            )}
          </g>
        );
      })}
    </svg>
  );
}
