// The first visit's tutorial card, shown until it has been closed once.
import { MascotFigure } from "../../ui/MascotFigure";

export const TUTORIAL_DONE_KEY = "tessivo_celestial_tutorialdone";

const ROWS: [string, string, string][] = [
  ["🌟", "太陽", "会話のメイントピックが太陽として中心に現れます"],
  ["🪐", "惑星", "関連する概念が惑星として軌道を描きます"],
  ["🌀", "ワームホール", "異なる太陽系（トピック）をつなぐ接続点"],
  ["✋", "操作", "ドラッグでパン・ピンチまたはスクロールでズーム・惑星を掴んで動かせます"],
];

export function CelestialTutorial({ onClose }: { onClose: () => void }) {
  return (
    <div className="tvo-cel-tutorial" onPointerDown={(e) => e.stopPropagation()} onClick={onClose}>
      <div className="tvo-cel-tutorial-card" role="dialog" aria-modal="true" aria-label="Celestial モードへようこそ" onClick={(e) => e.stopPropagation()}>
        <MascotFigure size={108} expression="idle" />
        <h2>Celestial モードへようこそ</h2>
        <p className="tvo-cel-tutorial-lead">会話が宇宙として広がるよ</p>
        <ul>
          {ROWS.map(([emoji, title, text]) => (
            <li key={title}>
              <span className="tvo-cel-tutorial-emoji" aria-hidden="true">
                {emoji}
              </span>
              <span>
                <strong>{title}</strong>
                <span>{text}</span>
              </span>
            </li>
          ))}
        </ul>
        <button type="button" className="tvo-cel-tutorial-go" onClick={onClose}>
          宇宙を探索する
        </button>
      </div>
    </div>
  );
}
