// The first-run wizard: microphone, notes folder, and the local engine's state.
// It cannot be dismissed; it ends only by finishing.
import { lazy, Suspense, useRef, useState } from "react";
import { saveAiConfig, setAiEnabled } from "../../ai/aiConfig";
import type { CatalogModel } from "../../ai/catalog";
import { ollamaDownloadUrl } from "../../ai/hosts";
import { openUrl } from "../../platform/opener";
import { MIC_DENIED_TEXT, MIC_MISSING_TEXT } from "../../speech/micErrors";
import { writeSetting } from "../../settings/settingsStore";
import { chooseVaultFolder, defaultVaultPath, ensureFolder, setVaultPath } from "../../vault/vaultFolder";
import { IconCheckCircle, IconFolder, IconMic } from "../../ui/icons";
import { MascotFigure } from "../../ui/MascotFigure";
import { useModalLayer } from "../../ui/useModalLayer";
import { finishOnboarding, requestMicrophone, type EngineState, type MicStatus } from "./onboardingSteps";
import { SpeechReadiness } from "./SpeechReadiness";
import { StepDots } from "./StepDots";
import { useOnboardingSetup } from "./useOnboardingSetup";
import "./OnboardingModal.css";

const ModelDownloadCard = lazy(() => import("../../ai/ModelDownloadCard"));

type Step = "mic" | "vault" | "ready";
const STEP_INDEX: Record<Step, number> = { mic: 0, vault: 1, ready: 2 };

const SOUND_SETTINGS = "デスクトップのサウンド設定";

/** A microphone text laid out for the wizard: its first sentence on a line of its own, the settings to open in bold. */
function MicNote({ text }: { text: string }) {
  const cut = text.indexOf("。") + 1;
  const [before, after] = text.slice(cut).split(SOUND_SETTINGS);
  return (
    <div className="tvo-onb-note" role="alert">
      {text.slice(0, cut)}
      <br />
      {before}
      {after !== undefined && <b>{SOUND_SETTINGS}</b>}
      {after}
    </div>
  );
}

function MicStep({ status, onRequest, onNext }: { status: MicStatus; onRequest: () => void; onNext: () => void }) {
  return (
    <>
      <div className="tvo-onb-center">
        <MascotFigure size={120} expression="idle" />
        <h2 className="tvo-onb-heading">ぼく Tako。はじめまして</h2>
        <p className="tvo-onb-text">
          話した内容を、その場で見える化していくね。
          <br />
          まずはマイクを許可してくれる？
        </p>
      </div>
      <div className="tvo-onb-row">
        <IconMic />
        <div className="tvo-onb-row-main">
          <span>マイク</span>
          <span className="tvo-onb-row-sub">音声入力に使用します</span>
        </div>
        {status === "idle" && (
          <button type="button" className="tvo-onb-btn" onClick={onRequest}>
            許可する
          </button>
        )}
        {status === "requesting" && <span className="tvo-onb-row-sub">確認中...</span>}
        {status === "granted" && <span className="tvo-onb-ok">許可済み</span>}
        {status === "denied" && <span className="tvo-onb-bad">拒否</span>}
        {status === "missing" && <span className="tvo-onb-bad">未接続</span>}
      </div>
      {status === "denied" && <MicNote text={MIC_DENIED_TEXT} />}
      {status === "missing" && <MicNote text={MIC_MISSING_TEXT} />}
      <div className="tvo-onb-tip">
        <div className="tvo-onb-tip-title">おすすめの始め方</div>
        まずは 1 人で 30 秒ほど、考えていることを声に出してください。最初の体験では <b>グラフボード</b> がおすすめです。
      </div>
      <div className="tvo-onb-actions">
        {(status === "denied" || status === "missing") && (
          <>
            <button type="button" className="tvo-onb-btn" onClick={onRequest}>
              {status === "denied" ? "もう一度許可を求める" : "もう一度確認する"}
            </button>
            <button type="button" className="tvo-onb-btn" onClick={onNext}>
              マイクなしで続ける
            </button>
          </>
        )}
        <button type="button" className="tvo-pill tvo-pill-primary" disabled={status !== "granted"} onClick={onNext}>
          続ける
        </button>
      </div>
    </>
  );
}

interface VaultStepProps {
  path: string;
  onPick: () => void;
  onDefault: () => void;
  onBack: () => void;
  onNext: () => void;
}

function VaultStep({ path, onPick, onDefault, onBack, onNext }: VaultStepProps) {
  return (
    <>
      <div className="tvo-onb-center">
        <MascotFigure size={120} expression="idle" />
        <h2 className="tvo-onb-heading">メモはどこに置く？</h2>
        <p className="tvo-onb-text">
          会議メモは <b>.md ファイル</b>として保存されます。
          <br />
          既定の場所のままでも、好きなフォルダを選んでも OK。
        </p>
      </div>
      <div className="tvo-onb-row">
        <IconFolder />
        <div className="tvo-onb-row-main">
          <span className="tvo-onb-path" title={path} data-testid="onboarding-vault-path">
            {path || "（未設定）"}
          </span>
        </div>
        <button type="button" className="tvo-onb-btn" onClick={onPick}>
          場所を選ぶ
        </button>
      </div>
      <p className="tvo-onb-text" style={{ fontSize: 12 }}>
        既存の Tessivo フォルダを選ぶと、その中の .md ファイルがそのまま読み込まれます。{" "}
        <button type="button" className="tvo-onb-link" onClick={onDefault}>
          既定の場所に戻す
        </button>
      </p>
      <div className="tvo-onb-actions">
        <button type="button" className="tvo-onb-btn" onClick={onBack}>
          戻る
        </button>
        <button type="button" className="tvo-pill tvo-pill-primary" onClick={onNext}>
          続ける
        </button>
      </div>
    </>
  );
}

interface ReadyStepProps {
  engine: EngineState;
  model: CatalogModel | null;
  modelReady: boolean;
  onModelReady: () => void;
  onProbe: () => void;
  onFinish: () => void;
  finishing: boolean;
  folderError: string | null;
}

function engineLine(engine: EngineState, modelReady: boolean) {
  switch (engine) {
    case "checking":
      return <span className="tvo-onb-row-sub">確認中...</span>;
    case "running":
      return modelReady ? (
        <span className="tvo-onb-ok">
          <IconCheckCircle size={14} /> ✓ ローカル AI 準備完了
        </span>
      ) : (
        <span className="tvo-onb-row-sub">エンジンは利用可能。必要なら後でモデルを追加できます</span>
      );
    case "not-running":
      return <span className="tvo-onb-row-sub">今は利用できません。まずはルールベースで始められます</span>;
    case "not-installed":
      return <span className="tvo-onb-row-sub">未導入です。まずは Tessivo の基本体験から始められます</span>;
  }
}

function ReadyStep({ engine, model, modelReady, onModelReady, onProbe, onFinish, finishing, folderError }: ReadyStepProps) {
  return (
    <>
      <div className="tvo-onb-center">
        <div className="tvo-onb-check">
          <IconCheckCircle size={30} />
        </div>
        <h2 className="tvo-onb-heading">準備ができました</h2>
        <p className="tvo-onb-text">
          最初は <b>グラフボード</b> で 30 秒ほど話してみてください。
          <br />
          会話がその場で 1 枚のマップになります。
        </p>
      </div>
      <div className="tvo-onb-row">
        <div className="tvo-onb-row-main">
          <span>AI エンジン</span>
          {engineLine(engine, modelReady)}
        </div>
      </div>
      {(engine === "not-installed" || engine === "not-running") && (
        <div className="tvo-onb-box">
          <span>AI の準備はあとからでもできます。まずは録音してグラフ化の体験を試してください。</span>
          <div className="tvo-onb-actions">
            {engine === "not-installed" && (
              <button type="button" className="tvo-onb-btn" onClick={() => void openUrl(ollamaDownloadUrl()).catch(() => {})}>
                インストールページを開く
              </button>
            )}
            <button type="button" className="tvo-onb-btn" onClick={onProbe}>
              確認する
            </button>
          </div>
        </div>
      )}
      {engine === "running" && model && !modelReady && (
        <div className="tvo-onb-box">
          <b>さらに良くしたい場合</b>
          <span>ローカル AI モデルを入れると、ノードの意味づけやタイトル提案がより自然になります。</span>
          <Suspense fallback={null}>
            <ModelDownloadCard model={model} isActive={false} alreadyInstalled={false} onInstalled={onModelReady} compact />
          </Suspense>
        </div>
      )}
      <SpeechReadiness />
      {folderError !== null && (
        <div className="tvo-onb-note" role="alert">
          保存先フォルダを作成できませんでした（{folderError}）。保存先はあとから設定の「保存先」で変更できます。
        </div>
      )}
      <div className="tvo-onb-actions">
        <button type="button" className="tvo-pill tvo-pill-primary" disabled={finishing} onClick={onFinish}>
          最初の会話を始める
        </button>
      </div>
    </>
  );
}

export interface OnboardingModalProps {
  onClose: () => void;
}

export default function OnboardingModal({ onClose }: OnboardingModalProps) {
  const [step, setStep] = useState<Step>("mic");
  const [mic, setMic] = useState<MicStatus>("idle");
  const [finishing, setFinishing] = useState(false);
  const [folderError, setFolderError] = useState<string | null>(null);
  const { engine, model, modelReady, setModelReady, vault, setVault, probe, alive } = useOnboardingSetup();
  const layer = useRef<HTMLDivElement>(null);
  // Above every other dialog: the first run starts here.
  useModalLayer(layer, 1);

  const askMic = async () => {
    setMic("requesting");
    const result = await requestMicrophone();
    if (alive.current) setMic(result);
  };

  const pickFolder = async () => {
    const picked = await chooseVaultFolder().catch(() => null);
    if (picked && alive.current) setVault(picked);
  };

  const finish = async () => {
    // A second press after a shown folder error just leaves.
    if (folderError !== null) return onClose();
    setFinishing(true);
    try {
      const error = await finishOnboarding(
        { engine, model, modelReady, vaultPath: vault },
        { saveAiConfig, setAiEnabled, ensureFolder, setVaultPath, writeSetting: (k, v) => writeSetting(k, v) },
      );
      if (error === null) onClose();
      else if (alive.current) setFolderError(error);
    } finally {
      if (alive.current) setFinishing(false);
    }
  };

  return (
    <div ref={layer} className="tvo-onb-backdrop" data-no-drag>
      <div className="tvo-onb-card" role="dialog" aria-modal="true" aria-label="Tessivo へようこそ" tabIndex={-1}>
        <StepDots current={STEP_INDEX[step]} />
        {step === "mic" && <MicStep status={mic} onRequest={() => void askMic()} onNext={() => setStep("vault")} />}
        {step === "vault" && (
          <VaultStep
            path={vault}
            onPick={() => void pickFolder()}
            onDefault={() => void defaultVaultPath().then((p) => alive.current && setVault(p), () => {})}
            onBack={() => setStep("mic")}
            onNext={() => setStep("ready")}
          />
        )}
        {step === "ready" && (
          <ReadyStep
            engine={engine}
            model={model}
            modelReady={modelReady}
            onModelReady={() => setModelReady(true)}
            onProbe={() => void probe()}
            onFinish={() => void finish()}
            finishing={finishing}
            folderError={folderError}
          />
        )}
      </div>
    </div>
  );
}
