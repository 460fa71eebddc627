// Guides the user through getting and starting Ollama while the engine is not ready.
import { ollamaDownloadUrl } from "../../ai/hosts";
import { openUrl } from "../../platform/opener";

function SetupStep({ n, done, title, children }: { n: number; done: boolean; title: string; children: React.ReactNode }) {
  return (
    <div className="tvo-setup-step">
      <span className={`tvo-setup-num${done ? " done" : ""}`}>{done ? "✓" : n}</span>
      <div className="tvo-setup-body">
        <div className="tvo-setup-title">{title}</div>
        <div className="tvo-set-section-hint">{children}</div>
      </div>
    </div>
  );
}

export function OllamaSetupCard({ installed, onCheck }: { installed: boolean; onCheck: () => void }) {
  return (
    <div className="tvo-setup-card">
      <div className="tvo-setup-head">
        {installed && <span className="tvo-setup-pulse" />}
        {installed ? "Ollama を起動してください" : "Ollama をインストールしましょう"}
      </div>
      <SetupStep n={1} done={installed} title="Ollama を入手">
        {installed ? (
          "✓ インストール済み"
        ) : (
          <>
            無料の公式ソフトです。ダウンロードページの手順で Linux 版をインストールしてください。
            <div>
              <button type="button" className="tvo-set-btn" onClick={() => void openUrl(ollamaDownloadUrl()).catch(() => {})}>
                Ollama をダウンロード
              </button>
            </div>
          </>
        )}
      </SetupStep>
      <SetupStep n={2} done={false} title="Ollama を起動">
        {installed ? (
          <>
            自動で起動できなかったときは、ターミナルで <code>ollama serve</code> を実行してください。
          </>
        ) : (
          <>
            インストール後、ターミナルで <code>ollama serve</code> を実行するとサーバーが起動します。
          </>
        )}
      </SetupStep>
      <SetupStep n={3} done={false} title="自動で検出します">
        準備が整うとこの画面は自動で次に進みます。
        <div>
          <button type="button" className="tvo-set-btn" onClick={onCheck}>
            今すぐ確認
          </button>
        </div>
      </SetupStep>
      <div className="tvo-setup-private">🔒 Ollama を使うと、会話の内容はあなたのパソコンの中だけで処理されます。インターネットには送信されません。</div>
    </div>
  );
}
