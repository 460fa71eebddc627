// The quips floating over the graph board, with the veil of solo mode.
import { useEffect, useRef, useState } from "react";
import { makeBubble, withBubble, type HonneBubbleRecord } from "./bubbles";
import { HonneBubble } from "./HonneBubble";
import { HonneSoloVeil } from "./HonneSoloVeil";
import { getHonneSolo, subscribeHonneSolo } from "./honneSettings";
import { subscribeHonneQuips } from "./quipFeed";
import "./honne.css";

interface KeyedBubble extends HonneBubbleRecord {
  key: number;
}

export function HonneOverlay() {
  const [solo, setSolo] = useState(getHonneSolo);
  const [bubbles, setBubbles] = useState<KeyedBubble[]>([]);
  const soloRef = useRef(solo);

  useEffect(() => {
    const timers = new Set<ReturnType<typeof setTimeout>>();
    let nextKey = 0;
    const offSolo = subscribeHonneSolo((value) => {
      soloRef.current = value;
      setSolo(value);
    });
    const offQuips = subscribeHonneQuips((quip) => {
      const key = nextKey++;
      const bubble: KeyedBubble = { ...makeBubble(quip, soloRef.current), key };
      setBubbles((list) => withBubble(list, bubble) as KeyedBubble[]);
      const timer = setTimeout(() => {
        timers.delete(timer);
        setBubbles((list) => list.filter((b) => b.key !== key));
      }, bubble.lifetimeMs);
      timers.add(timer);
    });
    return () => {
      offSolo();
      offQuips();
      for (const t of timers) clearTimeout(t);
    };
  }, []);

  if (!solo && bubbles.length === 0) return null;
  return (
    <div className="tvo-honne-layer" aria-hidden="true">
      {solo && <HonneSoloVeil />}
      {bubbles.map((b) => (
        <HonneBubble key={b.key} bubble={b} />
      ))}
    </div>
  );
}

export default HonneOverlay;
