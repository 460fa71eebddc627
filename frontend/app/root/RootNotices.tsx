// What the root shows besides its views: the start-up screen, the unreachable-engine
// banner and the last notice.
import { loadAiConfig } from "../../ai/aiConfig";
import { ollamaDownloadUrl } from "../../ai/hosts";
import { openUrl } from "../../platform/opener";
import { STARTING_CLASS, STARTING_TEXT } from "./startingScreen";
import type { EngineNoticeKind } from "./useEngineNotice";

export function StartingScreen() {
  return (
    <div className={STARTING_CLASS}>
      <span>{STARTING_TEXT}</span>
    </div>
  );
}

function EngineNoticeText({ kind }: { kind: EngineNoticeKind }) {
  if (kind === "not-installed") {
    const page = ollamaDownloadUrl();
    return (
      <span>
        AI エンジン（Ollama）がこのパソコンに見つかりません。使うには Ollama をインストールしてください:{" "}
        <button type="button" className="tvo-banner-link" onClick={() => void openUrl(page).catch(() => {})}>
          {page.replace(/^https:\/\//, "")}
        </button>
      </span>
    );
  }
  if (kind === "model-missing") {
    const model = loadAiConfig().model;
    return (
      <span>
        AI モデル「{model}」がまだありません。ターミナルで <code>ollama pull {model}</code> を実行してください。
      </span>
    );
  }
  return <span>AI エンジンに接続できません。ターミナルで ollama serve を実行して起動してください。</span>;
}

export function EngineBanner({ kind, besideDev, onClose }: { kind: EngineNoticeKind; besideDev: boolean; onClose: () => void }) {
  return (
    <div className={besideDev ? "tvo-banner beside-dev" : "tvo-banner"} role="alert" data-kind={kind}>
      <span className="tvo-banner-dot" />
      <EngineNoticeText kind={kind} />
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

/** The save failure and the last notice, one under the other; the same text is said once. */
export function NoticeStack({ saveFailure, notice, onClose }: { saveFailure: string | null; notice: string | null; onClose: () => void }) {
  if (!saveFailure && !notice) return null;
  return (
    <div className="tvo-notices">
      {saveFailure && <SaveFailureNotice text={saveFailure} />}
      {notice && notice !== saveFailure && <Notice text={notice} onClose={onClose} />}
    </div>
  );
}
