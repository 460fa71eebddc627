// Asked at quit when a board could not be saved: save it into another folder, or quit anyway.
// Neither Escape nor a click beside the card answers: quitting without the board is a choice.
import { createPortal } from "react-dom";

export interface QuitUnsavedDialogProps {
  failure: string;
  /** Why the last try to save into the chosen folder failed. */
  copyError: string | null;
  busy: boolean;
  onChooseFolder: () => void;
  onQuitAnyway: () => void;
}

export function QuitUnsavedDialog({ failure, copyError, busy, onChooseFolder, onQuitAnyway }: QuitUnsavedDialogProps) {
  return createPortal(
    <div className="tvo-confirm-backdrop" data-no-drag>
      <div role="alertdialog" aria-modal="true" aria-labelledby="tvo-quit-title" aria-describedby="tvo-quit-message" className="tvo-confirm-card tvo-glass">
        <div id="tvo-quit-title" className="tvo-confirm-title">
          保存できないまま終了しようとしています
        </div>
        <div id="tvo-quit-message" className="tvo-confirm-message">
          {failure}
          {"\n"}別のフォルダを選ぶと、そこにボードを保存してから終了します。
          {copyError && `\n${copyError}`}
        </div>
        <div className="tvo-confirm-actions">
          <button type="button" className="tvo-pill tvo-glass" onClick={onQuitAnyway} disabled={busy}>
            保存せずに終了
          </button>
          <button type="button" className="tvo-pill tvo-pill-primary" onClick={onChooseFolder} disabled={busy} autoFocus>
            フォルダを選んで保存
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
