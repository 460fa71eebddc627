// One catalog model as a card: its state, a download with live progress, and the
// action to use it. Loaded as its own chunk by the settings and onboarding dialogs.
import type { CSSProperties } from "react";
import type { CatalogModel } from "./catalog";
import type { PullProgress } from "./engine";
import { formatBytes } from "./formatBytes";
import { useModelDownload, type CardState } from "./useModelDownload";

export type { CardState } from "./useModelDownload";

export interface ModelDownloadCardProps {
  model: CatalogModel;
  isActive: boolean;
  alreadyInstalled: boolean;
  onInstalled?: () => void;
  onActivate?: () => void;
  compact?: boolean;
}

const GREEN = "var(--success, #2f9e5b)";
const RED = "var(--danger, #d9534f)";
const GREY = "var(--text-muted, #8a8a8a)";
const ACCENT = "var(--accent, #6b5cff)";

function Badge({ text, color }: { text: string; color: string }) {
  return (
    <span
      className="model-card-badge"
      style={{ color, border: `1px solid ${color}`, borderRadius: 999, padding: "1px 8px", fontSize: 11, whiteSpace: "nowrap" }}
    >
      {text}
    </span>
  );
}

function statusBadge(state: CardState, isActive: boolean) {
  if (isActive) return <Badge text="使用中" color={GREEN} />;
  switch (state.kind) {
    case "done":
      return <Badge text="準備完了" color={GREEN} />;
    case "error":
      return <Badge text="エラー" color={RED} />;
    case "checking":
      return <Badge text="確認中..." color={GREY} />;
    case "downloading":
      return <Badge text="取得中" color={ACCENT} />;
    default:
      return null;
  }
}

const buttonStyle: CSSProperties = {
  border: `1px solid ${ACCENT}`,
  background: "transparent",
  color: ACCENT,
  borderRadius: 6,
  padding: "3px 12px",
  fontSize: 12,
  cursor: "pointer",
};

interface CardActionsProps {
  state: CardState;
  isActive: boolean;
  onStart: () => void;
  onActivate?: () => void;
  onCancel: () => void;
}

function CardActions({ state, isActive, onStart, onActivate, onCancel }: CardActionsProps) {
  return (
    <>
      {/* Also on the card in use: a chosen model that is not there yet must be fetchable. */}
      {state.kind === "idle" && (
        <button type="button" style={buttonStyle} onClick={onStart}>
          取得
        </button>
      )}
      {state.kind === "done" && !isActive && onActivate && (
        <button type="button" style={buttonStyle} onClick={onActivate}>
          使う
        </button>
      )}
      {state.kind === "downloading" && (
        <button type="button" style={buttonStyle} onClick={onCancel}>
          中断
        </button>
      )}
      {state.kind === "error" && (
        <button type="button" style={buttonStyle} onClick={onStart}>
          再試行
        </button>
      )}
    </>
  );
}

function DownloadProgress({ progress }: { progress: PullProgress }) {
  const percent = progress.percent;
  return (
    <>
      <div
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent * 100)}
        style={{ height: 4, borderRadius: 2, background: "var(--border, rgba(127,127,127,0.25))", overflow: "hidden" }}
      >
        <div style={{ width: `${percent * 100}%`, height: "100%", background: ACCENT }} />
      </div>
      <div style={{ fontSize: 11, color: GREY }}>
        {Math.round(percent * 100)}% · {progress.status}
      </div>
    </>
  );
}

export default function ModelDownloadCard({
  model,
  isActive,
  alreadyInstalled,
  onInstalled,
  onActivate,
  compact = false,
}: ModelDownloadCardProps) {
  const { state, start, cancel } = useModelDownload(model, alreadyInstalled, onInstalled);

  const showRecommended = model.recommended && !isActive && state.kind !== "done";

  return (
    <div
      className="model-download-card"
      data-state={state.kind}
      style={{
        border: `1px solid ${isActive ? ACCENT : "var(--border, rgba(127,127,127,0.3))"}`,
        borderRadius: 10,
        padding: compact ? "8px 10px" : "12px 14px",
        display: "flex",
        flexDirection: "column",
        gap: 6,
      }}
    >
      <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
        <strong style={{ fontSize: 13 }}>{model.name}</strong>
        {showRecommended && <Badge text="推奨" color={ACCENT} />}
        <span style={{ flex: 1 }} />
        {statusBadge(state, isActive)}
      </div>
      {!compact && <div style={{ fontSize: 12, opacity: 0.8 }}>{model.description}</div>}
      <div style={{ display: "flex", alignItems: "center", gap: 8 }}>
        <span style={{ fontSize: 11, color: GREY, flex: 1 }}>
          {model.publisher} · {formatBytes(model.sizeBytes)}
        </span>
        <CardActions state={state} isActive={isActive} onStart={() => void start()} onActivate={onActivate} onCancel={cancel} />
      </div>
      {state.kind === "downloading" && <DownloadProgress progress={state.progress} />}
      {state.kind === "error" && <div style={{ fontSize: 11, color: RED, wordBreak: "break-all" }}>{state.message}</div>}
    </div>
  );
}
