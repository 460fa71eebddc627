import { useEffect, useRef, useState, type CSSProperties } from "react";
import type { NodeTrigger } from "../../../model/types";
import { firstBoardShown } from "../firstFrame";
import { BURST_EMOJI } from "./nodeLook";

const ANGLES = [290, 340, 30, 80, 200];

/** Where particle k of a burst flies to: its offset and its turn. */
export function burstParticle(k: number, big: boolean): { x: number; y: number; rotate: number } {
  const rad = (ANGLES[k] * Math.PI) / 180;
  const dist = (big ? 58 : 36) + (k % 2 ? 14 : 0);
  return { x: Math.cos(rad) * dist, y: Math.sin(rad) * dist, rotate: k % 2 ? -25 : 25 };
}

/** How far a burst reaches from the node's centre, px (ring and particles). */
const REACH = 90;

/** Whether a burst at this point would be seen: within its reach of the canvas's visible area. */
function withinView(el: HTMLElement): boolean {
  const pane = el.closest(".react-flow");
  if (!pane) return true;
  const v = pane.getBoundingClientRect();
  const p = el.getBoundingClientRect();
  return p.left > v.left - REACH && p.left < v.right + REACH && p.top > v.top - REACH && p.top < v.bottom + REACH;
}

/** How long a burst plays once it has started, ms. */
const ENTRY_BURST_MS = 900;

/** Frames a burst waits for its node to be shown before it gives up: a node the flow never
 *  shows is seen by nobody, and waiting on would request a frame forever. */
const MAX_WAIT_FRAMES = 30;

/** The flow keeps a node hidden until it has measured it. */
function nodeHidden(el: HTMLElement): boolean {
  const node = el.closest<HTMLElement>(".react-flow__node");
  return !!node && node.style.visibility === "hidden";
}

/**
 * Emoji particles flying out of a node that has just appeared. CSS animations, not script
 * ones, set up on the frame after the one that first draws the node (the flow shows a node only
 * once it has measured it): a board opens with a burst on most of its nodes, so its first frame
 * draws the nodes alone, and every burst plays whole where it can be seen. A node out of view,
 * whose burst nobody would see, plays none. `onEnd` follows `ENTRY_BURST_MS` after the start, or
 * at once when the burst will not play; keep it stable, since a new one starts the wait again.
 */
export function EntryBurst({ trigger, size, onEnd }: { trigger: NodeTrigger | null; size: "big" | "small"; onEnd: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const [playing, setPlaying] = useState(false);
  // Over a board the page's entry drew, the node is on screen already: no frame to wait for.
  const [shownBefore] = useState(firstBoardShown);
  useEffect(() => {
    let frame = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let waited = 0;
    let drawn = shownBefore;
    const look = () => {
      const el = ref.current;
      if (!el) return;
      if (nodeHidden(el)) {
        if (++waited < MAX_WAIT_FRAMES) frame = requestAnimationFrame(look);
        else onEnd();
        return;
      }
      // Shown from this frame on: the burst starts in the next one.
      if (!drawn) {
        drawn = true;
        frame = requestAnimationFrame(look);
        return;
      }
      if (!withinView(el)) {
        onEnd();
        return;
      }
      setPlaying(true);
      timer = setTimeout(() => onEnd(), ENTRY_BURST_MS);
    };
    frame = requestAnimationFrame(look);
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
    };
  }, [onEnd, shownBefore]);
  const set = BURST_EMOJI[trigger ?? "none"];
  const big = size === "big";
  const count = big ? 5 : 3;
  const ring = { borderColor: set.colour, "--burst-ring-to": big ? 1.35 : 1.22, animationDuration: big ? "0.9s" : "0.7s" };
  return (
    <div ref={ref} className="tvo-burst" aria-hidden="true">
      {playing && <div className="tvo-burst-ring" style={ring as CSSProperties} />}
      {Array.from({ length: playing ? count : 0 }, (_, k) => {
        const p = burstParticle(k, big);
        const style = {
          fontSize: big ? 18 : 14,
          "--burst-x": `${p.x}px`,
          "--burst-y": `${p.y}px`,
          "--burst-turn": `${p.rotate}deg`,
          animationDuration: big ? "0.75s" : "0.55s",
          animationDelay: `${0.04 * k}s`,
        };
        return (
          <span key={k} className="tvo-burst-particle" style={style as CSSProperties}>
            {set.emoji[k]}
          </span>
        );
      })}
    </div>
  );
}
