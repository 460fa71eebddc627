import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { useModalLayer } from "./useModalLayer";

export interface ConfirmDialogProps {
  message: string;
  title?: string;
  confirmLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** A modal yes/no question. Escape cancels and Enter confirms wherever the focus is. */
export function ConfirmDialog({ message, title = "Tessivo", confirmLabel = "OK", onConfirm, onCancel }: ConfirmDialogProps) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        onCancel();
      } else if (e.key === "Enter" && !e.isComposing) {
        e.preventDefault();
        e.stopPropagation();
        onConfirm();
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onConfirm, onCancel]);
  const layer = useRef<HTMLDivElement>(null);
  useModalLayer(layer);

  return createPortal(
    <div ref={layer} className="tvo-confirm-backdrop" data-no-drag onClick={onCancel}>
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="tvo-confirm-title"
        aria-describedby="tvo-confirm-message"
        className="tvo-confirm-card tvo-glass"
        onClick={(e) => e.stopPropagation()}
      >
        <div className="ts-eyebrow">Confirm</div>
        <div id="tvo-confirm-title" className="tvo-confirm-title">
          {title}
        </div>
        <div id="tvo-confirm-message" className="tvo-confirm-message">
          {message}
        </div>
        <div className="tvo-confirm-actions">
          <button type="button" className="tvo-pill tvo-glass" onClick={onCancel}>
            キャンセル
          </button>
          <button type="button" className="tvo-pill tvo-pill-primary" onClick={onConfirm} autoFocus>
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
