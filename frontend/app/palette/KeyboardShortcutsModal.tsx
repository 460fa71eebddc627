// The "?" dialog: a reference card of the shortcuts.
import { useRef } from "react";
import { useModalLayer } from "../../ui/useModalLayer";
import { keyCaps, SHORTCUT_GROUPS } from "./shortcutGroups";
import "./KeyboardShortcutsModal.css";

export default function KeyboardShortcutsModal({ onClose }: { onClose: () => void }) {
  const layer = useRef<HTMLDivElement>(null);
  useModalLayer(layer, 0, onClose);

  return (
    <div ref={layer} className="tvo-keys-backdrop" data-no-drag onClick={onClose}>
      <div className="tvo-keys" role="dialog" aria-modal="true" aria-labelledby="tvo-keys-title" tabIndex={-1} onClick={(e) => e.stopPropagation()}>
        <div className="tvo-keys-head">
          <h2 id="tvo-keys-title">キーボードショートカット</h2>
          <button type="button" className="tvo-keys-close" aria-label="閉じる" onClick={onClose}>
            ×
          </button>
        </div>
        {SHORTCUT_GROUPS.map((g) => (
          <section key={g.title} className="tvo-keys-group">
            <h3>{g.title}</h3>
            {g.items.map((item) => (
              <div key={g.title + item.key + item.label} className="tvo-keys-row">
                <span>{item.label}</span>
                <span className="tvo-keys-caps">
                  {keyCaps(item.key).map((cap, i) => (
                    <kbd key={i}>{cap}</kbd>
                  ))}
                </span>
              </div>
            ))}
          </section>
        ))}
      </div>
    </div>
  );
}
