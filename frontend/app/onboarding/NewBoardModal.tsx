// Chooses the kind of a new board. All three kinds are offered in every mode.
import { useRef } from "react";
import type { BoardKind } from "../../model/types";
import { useModalLayer } from "../../ui/useModalLayer";
import "./NewBoardModal.css";

export interface NewBoardOption {
  kind: BoardKind;
  emoji: string;
  title: string;
  badge: string;
  tone: "accent" | "green" | "yellow";
  description: string;
}

export const NEW_BOARD_OPTIONS: readonly NewBoardOption[] = [
  {
    kind: "board",
    emoji: "🕸️",
    title: "グラフ",
    badge: "知識グラフ",
    tone: "accent",
    description: "アイデアや概念をノードとリンクで可視化。ブレインストーミング・思考の整理に。",
  },
  {
    kind: "transcript",
    emoji: "📝",
    title: "議事録",
    badge: "テキスト",
    tone: "green",
    description: "会話をリアルタイムで文字起こし&整形。会議・インタビュー・レクチャーの記録に。",
  },
  {
    kind: "celestial",
    emoji: "🪐",
    title: "天体",
    badge: "ビジュアル",
    tone: "yellow",
    description: "話題が惑星・太陽系として広がる没入型ビュー。デモや探索的な対話に。",
  },
];

export interface NewBoardModalProps {
  onCreate: (kind: BoardKind) => void;
  onClose: () => void;
}

export default function NewBoardModal({ onCreate, onClose }: NewBoardModalProps) {
  const layer = useRef<HTMLDivElement>(null);
  useModalLayer(layer);
  return (
    <div ref={layer} className="tvo-newboard-backdrop" data-no-drag onClick={onClose}>
      <div
        className="tvo-newboard-card"
        role="dialog"
        aria-modal="true"
        aria-labelledby="tvo-newboard-title"
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
      >
        <div className="tvo-newboard-head">
          <h2 id="tvo-newboard-title">新規作成</h2>
          <button type="button" className="tvo-newboard-close" aria-label="閉じる" onClick={onClose}>
            ×
          </button>
        </div>
        {NEW_BOARD_OPTIONS.map((o) => (
          <button key={o.kind} type="button" className="tvo-newboard-option" onClick={() => onCreate(o.kind)}>
            <span className="tvo-newboard-emoji" aria-hidden="true">
              {o.emoji}
            </span>
            <span className="tvo-newboard-body">
              <span className="tvo-newboard-title">
                <b>{o.title}</b>
                <span className={`tvo-newboard-badge ${o.tone}`}>{o.badge}</span>
              </span>
              <span className="tvo-newboard-desc">{o.description}</span>
            </span>
          </button>
        ))}
      </div>
    </div>
  );
}
