// The final polish as a line diff against the live minutes, applied or discarded by the user.
import { useEffect, useMemo, useRef, useState } from "react";
import { modHint } from "../ui/modKey";
import { useBoardStore } from "../session/boardStore";
import { collapseUnchanged, diffCounts, lineDiff } from "./lineDiff";

export interface PolishProposalProps {
  boardId: string;
  proposedMarkdown: string;
  onAccept: () => void;
  onReject: () => void;
}

const SIGN = { added: "+", removed: "−", same: " " } as const;

export function PolishProposal({ boardId, proposedMarkdown, onAccept, onReject }: PolishProposalProps) {
  const current = useBoardStore((s) => s.snapshots[boardId]?.transcript?.markdown ?? "");
  const [mode, setMode] = useState<"diff" | "preview">("diff");
  const rows = useMemo(() => lineDiff(current, proposedMarkdown), [current, proposedMarkdown]);
  const shown = useMemo(() => collapseUnchanged(rows), [rows]);
  const counts = diffCounts(rows);
  const actions = useRef({ onAccept, onReject });
  actions.current = { onAccept, onReject };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.isComposing) return;
      if (e.key === "Escape") actions.current.onReject();
      else if (e.key === "Enter" && (e.metaKey || e.ctrlKey)) actions.current.onAccept();
      else return;
      e.preventDefault();
      e.stopPropagation();
    };
    // Capture, so the editor under the proposal does not take the keys first.
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <div className="tvo-polish tvo-glass" role="dialog" aria-label="最終整形の提案">
      <div className="tvo-polish-head">
        <span className="tvo-polish-dot" />
        <span className="tvo-polish-title">最終整形の提案</span>
        <span className="tvo-polish-counts">
          <span className="tvo-polish-added">+{counts.added}行</span> · <span className="tvo-polish-removed">−{counts.removed}行</span>
        </span>
        <span className="tvo-polish-switch" role="tablist">
          <button type="button" role="tab" aria-selected={mode === "diff"} onClick={() => setMode("diff")}>
            差分
          </button>
          <button type="button" role="tab" aria-selected={mode === "preview"} onClick={() => setMode("preview")}>
            プレビュー
          </button>
        </span>
      </div>
      <div className="tvo-polish-body">
        {mode === "diff" ? (
          shown.map((row, i) =>
            row.kind === "skipped" ? (
              <div key={i} className="tvo-diff-row skipped">
                … {row.count} 行は変更なし …
              </div>
            ) : (
              <div key={i} className={`tvo-diff-row ${row.kind}`}>
                <span className="tvo-diff-sign">{SIGN[row.kind]}</span>
                <span className="tvo-diff-text">{row.text === "" ? " " : row.text}</span>
              </div>
            ),
          )
        ) : (
          <pre className="tvo-polish-preview">{proposedMarkdown}</pre>
        )}
      </div>
      <div className="tvo-polish-foot">
        <span className="ts-caption">{modHint("↩")} で適用 / Esc で破棄</span>
        <span style={{ flex: 1 }} />
        <button type="button" className="tvo-polish-reject" onClick={onReject}>
          元のままにする
        </button>
        <button type="button" className="tvo-polish-accept" onClick={onAccept}>
          整形版を適用
        </button>
      </div>
    </div>
  );
}
