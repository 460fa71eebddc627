// "+ 新規" with its kind menu; a press outside the button closes the menu.
import { useRef, useState } from "react";
import type { BoardKind } from "../../model/types";
import type { BoardKindInfo } from "./boardKinds";
import { KindIcon } from "./KindIcon";
import { usePressOutside } from "../../ui/usePressOutside";

export interface NewBoardButtonProps {
  kinds: readonly BoardKindInfo[];
  onNewBoard: () => void;
  onCreate: (kind: BoardKind) => void;
}

export function NewBoardButton({ kinds, onNewBoard, onCreate }: NewBoardButtonProps) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  usePressOutside(ref, open, () => setOpen(false));

  return (
    <div className="tvo-split" ref={ref}>
      <button type="button" className="tvo-split-main" onClick={onNewBoard}>
        + 新規
      </button>
      <button type="button" className="tvo-split-more" aria-label="種類を選んで新規作成" aria-expanded={open} onClick={() => setOpen((v) => !v)}>
        ▾
      </button>
      {open && (
        <div className="tvo-kind-menu" role="menu">
          {kinds.map((k) => (
            <button
              key={k.kind}
              type="button"
              role="menuitem"
              className="tvo-kind-item"
              onClick={() => {
                setOpen(false);
                onCreate(k.kind);
              }}
            >
              <span className="tvo-kind-item-icon" style={{ color: k.colour }}>
                <KindIcon kind={k.kind} size={16} />
              </span>
              <span>
                <span className="tvo-kind-item-label">{k.label}</span>
                <span className="tvo-kind-item-desc">{k.description}</span>
              </span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
