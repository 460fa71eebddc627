// What the root shows besides its views: the start-up screen, the unreachable-engine
// banner and the last notice.
import { loadAiConfig } from "../../../ai/aiConfig";
import { ollamaDownloadUrl } from "../../../ai/hosts";
import { openUrl } from "../../../platform/opener";
import type { GoneFile } from "../../workspace/goneFiles";
import { CLOSE_GONE_LABEL, fileGoneNotice, REWRITE_GONE_LABEL } from "../../workspace/saveNotices";
import { STARTING_CLASS, STARTING_TEXT } from "../startup/startingScreen";
import type { EngineNoticeKind } from "../startup/useEngineNotice";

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

/** An open board whose file another program deleted: written again, or closed. */
export function FileGoneNotice({ gone, onRewrite, onClose }: { gone: GoneFile; onRewrite: (id: string) => void; onClose: (id: string) => void }) {
  return (
    <div className="tvo-notice tvo-file-gone" role="alert">
      <span>{fileGoneNotice(gone.file)}</span>
      <span className="tvo-notice-actions">
        <button type="button" className="tvo-notice-action primary" onClick={() => onRewrite(gone.id)}>
          {REWRITE_GONE_LABEL}
        </button>
        <button type="button" className="tvo-notice-action" onClick={() => onClose(gone.id)}>
          {CLOSE_GONE_LABEL}
        </button>
      </span>
    </div>
  );
}

interface NoticeSources {
  ws: { rewriteGone(id: string): Promise<void>; closeGone(id: string): Promise<void> };
  saveFailure: string | null;
  fileGone: GoneFile | null;
  notice: string | null;
  setNotice(text: string | null): void;
}

/** The workspace's notices, one under the other below the tab bar; the same text is said once. */
export function WorkspaceNotices({ notices }: { notices: NoticeSources }) {
  const { ws, saveFailure, fileGone, notice } = notices;
  if (!saveFailure && !fileGone && !notice) return null;
  return (
    <div className="tvo-notices">
      {saveFailure && <SaveFailureNotice text={saveFailure} />}
      {fileGone && <FileGoneNotice gone={fileGone} onRewrite={(id) => void ws.rewriteGone(id)} onClose={(id) => void ws.closeGone(id)} />}
      {notice && notice !== saveFailure && <Notice text={notice} onClose={() => notices.setNotice(null)} />}
    </div>
  );
}
