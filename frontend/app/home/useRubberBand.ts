// The rubber band over the boards, in content coordinates of the scrolling view:
// a press on empty space and a drag of more than 4 px select what the band touches.
import { useRef, useState, type RefObject } from "react";
import { bandSelection, type Rect, type Selection } from "./selection";

function isInteractive(t: EventTarget | null): boolean {
  const el = t as HTMLElement | null;
  return !!el?.closest?.("[data-board-item], button, input, textarea, a, [role=menu], select");
}

export function useRubberBand(scrollRef: RefObject<HTMLDivElement | null>, sel: Selection, setSelection: (s: Selection) => void) {
  const [band, setBand] = useState<Rect | null>(null);
  const bandRef = useRef<{ x: number; y: number; base: Set<string>; additive: boolean; moved: boolean } | null>(null);

  const contentPoint = (e: React.PointerEvent | PointerEvent) => {
    const el = scrollRef.current!;
    const r = el.getBoundingClientRect();
    return { x: e.clientX - r.left + el.scrollLeft, y: e.clientY - r.top + el.scrollTop };
  };
  const onPointerDown = (e: React.PointerEvent) => {
    if (e.button !== 0 || isInteractive(e.target) || !scrollRef.current) return;
    const p = contentPoint(e);
    const additive = e.shiftKey || e.metaKey || e.ctrlKey;
    bandRef.current = { ...p, base: additive ? new Set(sel.selected) : new Set(), additive, moved: false };
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
  };
  const onPointerMove = (e: React.PointerEvent) => {
    const b = bandRef.current;
    const el = scrollRef.current;
    if (!b || !el) return;
    const p = contentPoint(e);
    const rect: Rect = { left: Math.min(b.x, p.x), top: Math.min(b.y, p.y), right: Math.max(b.x, p.x), bottom: Math.max(b.y, p.y) };
    if (!b.moved && rect.right - rect.left <= 4 && rect.bottom - rect.top <= 4) return;
    b.moved = true;
    setBand(rect);
    const r0 = el.getBoundingClientRect();
    const items = Array.from(el.querySelectorAll<HTMLElement>("[data-board-item]")).map((node) => {
      const r = node.getBoundingClientRect();
      const left = r.left - r0.left + el.scrollLeft;
      const top = r.top - r0.top + el.scrollTop;
      return { id: node.dataset.boardItem!, rect: { left, top, right: left + r.width, bottom: top + r.height } };
    });
    setSelection({ selected: bandSelection(b.base, b.additive, rect, items), anchor: sel.anchor });
  };
  const endBand = () => {
    bandRef.current = null;
    setBand(null);
  };
  return { band, onPointerDown, onPointerMove, endBand };
}
