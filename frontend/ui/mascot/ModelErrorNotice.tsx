// The graph board's notice while the pipeline reports a model error.
import { mentionsApiKey } from "../announcements";
import "./dock.css";

export function ModelErrorNotice({ error, onOpenSettings }: { error: string | null | undefined; onOpenSettings: () => void }) {
  if (!error) return null;
  return (
    <div className="tvo-model-error" role="alert" data-covers-canvas>
      <div className="tvo-model-error-head">Tako: 整理がうまくいかなかった</div>
      <div className="tvo-model-error-text">{error}</div>
      {mentionsApiKey(error) && (
        <button type="button" onClick={onOpenSettings}>
          API キーを確認
        </button>
      )}
    </div>
  );
}
