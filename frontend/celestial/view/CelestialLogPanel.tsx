// The statement log: a tab on the right edge opens a sliding panel of cards.
import { useEffect, useRef, useState } from "react";
import { clockTime } from "../../model/dates";
import { celestialEngine, useCelestialStore } from "../celestial";

const NEAR_BOTTOM_PX = 40;

function sunLabel(systemId: string): string {
  const system = celestialEngine.getSystem(systemId);
  const sun = system?.sunId ? celestialEngine.getBody(system.sunId) : undefined;
  return sun && sun.type === "sun" ? sun.label : "…";
}

export function CelestialLogPanel() {
  const [open, setOpen] = useState(false);
  const entries = useCelestialStore((s) => s.logEntries);
  useCelestialStore((s) => s.structureVersion);
  const list = useRef<HTMLDivElement>(null);
  const nearBottom = useRef(true);

  useEffect(() => {
    const el = list.current;
    if (!el || !nearBottom.current) return;
    // The list's own scroll only: scrollIntoView would scroll every ancestor, the view too.
    el.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
  }, [entries.length]);

  return (
    <div className={`tvo-cel-log${open ? " open" : ""}`}>
      <button type="button" className="tvo-cel-log-tab" onClick={() => setOpen((v) => !v)} aria-expanded={open}>
        {open ? "▶" : "◀"} ログ
      </button>
      <aside className="tvo-cel-log-panel" aria-hidden={!open}>
        <div className="tvo-cel-log-header">発話ログ</div>
        <div
          className="tvo-cel-log-list"
          ref={list}
          onScroll={(e) => {
            const el = e.currentTarget;
            nearBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX;
          }}
        >
          {entries.length === 0 ? (
            <div className="tvo-cel-log-empty">
              録音すると
              <br />
              ログが表示されます
            </div>
          ) : (
            entries.map((e) => (
              <div key={e.id} className="tvo-cel-log-card">
                <div className="tvo-cel-log-meta">
                  <span className="tvo-cel-log-sun">{sunLabel(e.solarSystemId)}</span>
                  <span className="tvo-cel-log-time">{clockTime(e.timestamp)}</span>
                </div>
                <div className="tvo-cel-log-text">{e.text}</div>
              </div>
            ))
          )}
        </div>
      </aside>
    </div>
  );
}
