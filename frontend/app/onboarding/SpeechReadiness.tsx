// The ready step's speech line: whether the whisper model that recording needs is in place,
// and its download when it is not.
import { useState } from "react";
import ModelDownloadView, { isDamaged } from "../settings/ModelDownloadView";
import { WHISPER_MODEL_OPTIONS } from "../settings/SpeechTab";
import type { WhisperModelStatus } from "../../settings/whisperStatus";
import { loadSttConfig } from "../../speech/sttConfig";
import { IconCheckCircle } from "../../ui/icons";

export function SpeechReadiness() {
  const [model] = useState(() => loadSttConfig().model);
  // The download view asks for the status and hands it here; while it checks, it is mounted but hidden.
  const [status, setStatus] = useState<WhisperModelStatus | null>(null);
  // The view keeps looking while the model is not usable, so a file copied in turns this ready.
  const state = !status ? "checking" : status.exists && status.loadable ? "ready" : isDamaged(status) ? "damaged" : "missing";

  const label = WHISPER_MODEL_OPTIONS.find((o) => o.id === model)?.label ?? model;
  return (
    <>
      <div className="tvo-onb-row" data-testid="onboarding-speech">
        <div className="tvo-onb-row-main">
          <span>音声認識</span>
          {state === "checking" && <span className="tvo-onb-row-sub">確認中...</span>}
          {state === "ready" && (
            <span className="tvo-onb-ok">
              <IconCheckCircle size={14} /> ✓ 音声認識モデル準備完了
            </span>
          )}
          {state === "missing" && <span className="tvo-onb-row-sub">モデルが未ダウンロードです。録音の前にダウンロードしてください</span>}
          {state === "damaged" && <span className="tvo-onb-row-sub">モデルファイルが壊れています。もう一度ダウンロードしてください</span>}
        </div>
      </div>
      {state !== "ready" && (
        <div className="tvo-onb-box" hidden={state === "checking"}>
          <span>話した内容を文字にするには、音声認識モデル（Whisper {label}）が必要です。あとから設定の「音声」タブでも取得できます。</span>
          <ModelDownloadView model={model} onStatus={setStatus} />
        </div>
      )}
    </>
  );
}
