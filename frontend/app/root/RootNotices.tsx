// What the root shows besides its views: the start-up screen, the unreachable-engine
// banner and the last notice.
import { STARTING_CLASS, STARTING_TEXT } from "./startingScreen";

export function StartingScreen() {
  return (
    <div className={STARTING_CLASS}>
      <span>{STARTING_TEXT}</span>
    </div>
  );
}

export function EngineBanner({ besideDev, onClose }: { besideDev: boolean; onClose: () => void }) {
  return (
    <div className={besideDev ? "tvo-banner beside-dev" : "tvo-banner"} role="alert">
      <span className="tvo-banner-dot" />
      <span>AI エンジンに接続できません。ターミナルで ollama serve を実行して起動してください。</span>
      <button type="button" onClick={onClose}>
        閉じる
      </button>
    </div>
  );
}

export function Notice({ text, onClose }: { text: string; onClose: () => void }) {
  return (
    <div className="tvo-notice" role="alert">
      <span>{text}</span>
      <button type="button" onClick={onClose} aria-label="閉じる">
        ×
      </button>
    </div>
  );
}

/** A save that failed, shown until a save succeeds. */
export function SaveFailureNotice({ text }: { text: string }) {
  return (
    <div className="tvo-notice tvo-save-failure" role="alert">
      <span>{text}</span>
    </div>
  );
}
