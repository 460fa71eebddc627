// The way around a download: the folder a model file can be copied into, opened in the file
// manager, and a re-check that finds a copied file.
import { mkdir } from "../../platform/fs";
import { revealInFinder } from "../../platform/opener";
import { basename, dirname } from "../../platform/path";
import type { WhisperModelStatus } from "../../settings/whisperStatus";

/** Creates the folder when it is not there yet, so the file manager has something to show. */
async function openFolder(folder: string): Promise<void> {
  await mkdir(folder, { recursive: true }).catch(() => {});
  await revealInFinder(folder).catch(() => {});
}

export function ManualModelRoute({ status, onRecheck }: { status: WhisperModelStatus; onRecheck: () => void }) {
  if (!status.modelPath) return null;
  const folder = dirname(status.modelPath);
  const file = basename(status.modelPath);
  return (
    <div className="tvo-set-col" data-testid="manual-model-route">
      <div className="tvo-set-section-hint">
        手動で入れる場合は、モデルファイル（{file}）を次のフォルダにコピーしてください。コピーすると自動で見つけます。
      </div>
      <div className="tvo-set-mono" style={{ fontSize: 11, wordBreak: "break-all" }} data-testid="model-folder">
        {folder}
      </div>
      <div className="tvo-set-row">
        <button type="button" className="tvo-set-btn" onClick={() => void openFolder(folder)}>
          フォルダを開く
        </button>
        <button type="button" className="tvo-set-btn" onClick={onRecheck}>
          再確認
        </button>
      </div>
    </div>
  );
}
