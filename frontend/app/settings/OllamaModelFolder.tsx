// Where Ollama keeps its models, to copy or open in the file manager.
import { useEffect, useState } from "react";
import { invoke } from "../../platform/ipc";
import { homeDir, join } from "../../platform/path";

export function OllamaModelFolder() {
  // Known before any click: WebKitGTK refuses a clipboard write made after an awaited call.
  const [path, setPath] = useState<string | null>(null);
  useEffect(() => {
    let alive = true;
    homeDir().then(
      (home) => alive && setPath(join(home, ".ollama", "models")),
      () => {},
    );
    return () => {
      alive = false;
    };
  }, []);
  const copy = () => {
    if (path) navigator.clipboard?.writeText(path).catch(() => {});
  };
  const reveal = () => {
    if (path) invoke("reveal_in_finder", { path }).catch(() => {});
  };
  return (
    <div className="tvo-set-col">
      <div className="tvo-set-label">Ollama のモデル保存先</div>
      <div className="tvo-set-row">
        <span className="tvo-set-mono">~/.ollama/models</span>
        <button type="button" className="tvo-set-btn" disabled={!path} onClick={copy}>
          コピー
        </button>
        <button type="button" className="tvo-set-btn" disabled={!path} onClick={reveal}>
          ファイルマネージャで開く
        </button>
      </div>
      <div className="tvo-set-section-hint">
        ターミナルで <code>ollama pull &lt;モデル名&gt;</code> を実行すると、 ここにモデルが追加されます。上の「モデル名（手動指定）」で名前を入力して使ってください。
      </div>
    </div>
  );
}
