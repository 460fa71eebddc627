// Tab "AI": the model back end, the local engine's readiness, the models and the connection test.
import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from "react";
import { CLOUD_PROVIDER_IDS, PROVIDER_MODELS, type AiConfig, type ProviderId } from "../../ai/aiConfig";
import { appleAvailability, type AvailabilityResult } from "../../ai/appleLlm";
import { defaultCatalogModel, type ModelCatalog } from "../../ai/catalog";
import { ensureEngineRunning, getEngineStatus } from "../../ai/engine";
import { DEFAULT_LOCAL_BASE_URL } from "../../ai/hosts";
import { testConnection, type ConnectionTestResult } from "../../ai/testConnection";
import { invoke } from "../../platform/ipc";
import { homeDir, join } from "../../platform/path";
import { cardOf, checkReadiness, chooseProvider, maskedKey, providerCards, startOnce, typeBaseUrl } from "./aiTabState";
import { OllamaSetupCard } from "./OllamaSetupCard";
import { SettingsSection } from "../../ui/SettingsSection";

const ModelDownloadCard = lazy(() => import("../../ai/ModelDownloadCard"));
export const RECHECK_MS = 3000;

const CLOUD_LABELS: Record<string, [string, string]> = {
  claude: ["Claude", "Anthropic"],
  openai: ["OpenAI", "GPT系"],
  gemini: ["Gemini", "Google"],
  openrouter: ["OpenRouter", "無料モデル"],
};
const KEY_PLACEHOLDERS: Record<string, string> = { claude: "sk-ant-…", openai: "sk-…", gemini: "AIza…", openrouter: "sk-or-…" };
const OPENROUTER_SITE = "https://openrouter.ai/keys";

/** `unavailable`: the notice for a model that cannot run here, null otherwise. */
function AppleAvailabilityCard({ apple, unavailable }: { apple: AvailabilityResult | null; unavailable: string | null }) {
  if (!apple) return <div className="tvo-set-section-hint">確認中...</div>;
  if (!unavailable) return <div className="tvo-set-ok">✓ Apple Intelligence が使えます。ダウンロード不要・完全オンデバイスで動作します。</div>;
  return (
    <div>
      <div className="tvo-set-bad">{unavailable}</div>
      <div className="tvo-set-section-hint">macOS 26 以降 + Apple Intelligence を有効化したデバイスで利用できます。</div>
    </div>
  );
}

function OllamaModelFolder() {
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

export interface AiTabProps {
  edit: AiConfig;
  onChange: (next: AiConfig) => void;
  catalog: ModelCatalog | null;
  dev: boolean;
  installedIds?: readonly string[];
  /** Starts the engine; the readiness checks call it each time the engine is installed but silent. */
  startEngine?: () => Promise<boolean>;
}

export default function AiTab({ edit, onChange, catalog, dev, startEngine: givenStart }: AiTabProps) {
  const [ready, setReady] = useState<boolean | null>(null);
  const [installed, setInstalled] = useState(false);
  const [advanced, setAdvanced] = useState(false);
  const [keyVisible, setKeyVisible] = useState(false);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<ConnectionTestResult | null>(null);
  const provider = edit.provider;
  const isLocal = provider === "local" || provider === "ollama";
  const isCloud = cardOf(provider) === "cloud";

  const change = (next: AiConfig) => {
    setResult(null);
    onChange(next);
  };
  const choose = (id: ProviderId) => change(chooseProvider(edit, id));

  // The on-device model is offered only once it says it can run here.
  const [apple, setApple] = useState<AvailabilityResult | null>(null);
  useEffect(() => {
    let alive = true;
    void appleAvailability().then((r) => alive && setApple(r));
    return () => {
      alive = false;
    };
  }, []);

  // The checks repeat every few seconds; the engine is started by the first of them only.
  const ownStart = useMemo(() => startOnce(ensureEngineRunning), []);
  const startEngine = givenStart ?? ownStart;
  const check = useCallback(async () => {
    const r = await checkReadiness({ getEngineStatus, ensureEngineRunning: startEngine });
    setInstalled(r.installed);
    setReady(r.ready);
    return r.ready;
  }, [startEngine]);

  // While "local" is chosen and not ready, look again every 3 s.
  useEffect(() => {
    if (provider !== "local") return;
    let alive = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    setReady(null);
    const loop = async () => {
      const ok = await check();
      if (alive && !ok) timer = setTimeout(() => void loop(), RECHECK_MS);
    };
    void loop();
    return () => {
      alive = false;
      if (timer) clearTimeout(timer);
    };
  }, [provider, check]);

  const cards = providerCards(dev);
  const appleOff = apple?.available !== true;
  const appleUnavailable = apple && !apple.available ? `Apple Intelligence は利用できません。${apple.reason}` : null;

  const runTest = async () => {
    setTesting(true);
    const config: AiConfig = { provider, model: edit.model, apiKey: edit.apiKey.trim() };
    if (isLocal) config.baseUrl = edit.baseUrl;
    try {
      setResult(await testConnection(config));
    } catch (e) {
      setResult({ ok: false, message: `✗ ${e instanceof Error ? e.message : String(e)}` });
    } finally {
      setTesting(false);
    }
  };

  return (
    <>
      <SettingsSection title="プロバイダー">
        <div className="tvo-set-cards" style={{ gridTemplateColumns: `repeat(${cards.length}, 1fr)` }}>
          {cards.map(([id, label, sub]) => {
            const off = id === "apple" && appleOff;
            return (
              <button
                key={id}
                type="button"
                className={`tvo-set-card${cardOf(provider) === cardOf(id) ? " on" : ""}`}
                aria-pressed={cardOf(provider) === cardOf(id)}
                disabled={off}
                onClick={() => choose(id)}
              >
                <b>{label}</b>
                <span>{off ? (apple ? "利用できません" : "確認中...") : sub}</span>
              </button>
            );
          })}
        </div>
        {appleUnavailable && provider !== "apple" && <div className="tvo-set-section-hint">{appleUnavailable}</div>}
      </SettingsSection>

      {provider === "apple" && (
        <SettingsSection title="Apple Intelligence">
          <AppleAvailabilityCard apple={apple} unavailable={appleUnavailable} />
        </SettingsSection>
      )}

      {isLocal && (
        <>
          <SettingsSection title="ローカル AI の準備">
            {ready === null && (
              <div className="tvo-set-row">
                <span className="tvo-set-spinner" /> Ollama を確認中…
              </div>
            )}
            {ready === true && <div className="tvo-set-ok">✓ 準備完了 — このまま使えます</div>}
            {ready === false && <OllamaSetupCard installed={installed} onCheck={() => void check()} />}
          </SettingsSection>
          <SettingsSection title="使うモデル" hint={ready === true ? "「取得」ボタンを押すとダウンロードが始まります（数 GB）。回線が安定した環境を推奨。" : undefined}>
            <div className="tvo-set-col" style={ready === true ? undefined : { opacity: 0.55, pointerEvents: "none" }}>
              <Suspense fallback={null}>
                {catalog?.models.map((m) => (
                  <ModelDownloadCard
                    key={m.id}
                    model={m}
                    compact
                    alreadyInstalled={false}
                    isActive={provider === "local" && edit.model === m.id}
                    onActivate={() => {
                      const base = provider === "local" ? edit : chooseProvider(edit, "local");
                      change({ ...base, model: m.id });
                    }}
                    onInstalled={() => {
                      if (!edit.model) change({ ...edit, model: (catalog && defaultCatalogModel(catalog)?.id) || m.id });
                    }}
                  />
                ))}
              </Suspense>
            </div>
            {ready !== true && <div className="tvo-set-dashed">↑ Ollama の準備が完了するとモデルを取得できます</div>}
          </SettingsSection>
          <section className="tvo-set-section">
            <button type="button" className="tvo-set-toggle" aria-expanded={advanced} onClick={() => setAdvanced((v) => !v)}>
              <span style={{ display: "inline-block", transform: advanced ? "rotate(90deg)" : undefined }}>▸</span> 詳細設定（上級者向け）
            </button>
            {advanced && (
              <>
                <div className="tvo-set-section-hint">通常は変更不要です。リモートサーバーや別ポートで Ollama を動かしている場合のみ設定してください。</div>
                <label className="tvo-set-col">
                  <span className="tvo-set-label">接続先 URL</span>
                  <input className="tvo-set-input" value={edit.baseUrl ?? ""} placeholder={DEFAULT_LOCAL_BASE_URL} onChange={(e) => change(typeBaseUrl(edit, e.target.value))} />
                </label>
                {provider === "ollama" && (
                  <label className="tvo-set-col">
                    <span className="tvo-set-label">モデル名（手動指定）</span>
                    <input className="tvo-set-input" value={edit.model} placeholder="例: llama3, qwen2.5:7b" onChange={(e) => change({ ...edit, model: e.target.value })} />
                  </label>
                )}
                <OllamaModelFolder />
              </>
            )}
          </section>
        </>
      )}

      {isCloud && (
        <>
          <SettingsSection title="サービス">
            <div className="tvo-set-cards" style={{ gridTemplateColumns: "repeat(4, 1fr)" }}>
              {CLOUD_PROVIDER_IDS.map((id) => (
                <button key={id} type="button" className={`tvo-set-card${provider === id ? " on" : ""}`} aria-pressed={provider === id} onClick={() => choose(id)}>
                  <b>{CLOUD_LABELS[id][0]}</b>
                  <span>{CLOUD_LABELS[id][1]}</span>
                </button>
              ))}
            </div>
          </SettingsSection>
          <SettingsSection title="モデル">
            <select className="tvo-set-input" aria-label="モデル" value={edit.model} onChange={(e) => change({ ...edit, model: e.target.value })}>
              {PROVIDER_MODELS[provider].map((m) => (
                <option key={m} value={m}>
                  {m}
                </option>
              ))}
            </select>
            {provider === "claude" && <div className="tvo-set-section-hint">Haiku が最速・最安でおすすめです</div>}
            {provider === "openrouter" && <div className="tvo-set-section-hint">:free モデルはレート制限あり（無料枠）。{OPENROUTER_SITE} でキー発行</div>}
          </SettingsSection>
          <SettingsSection title="API キー">
            <div className="tvo-set-row">
              <input
                className="tvo-set-input tvo-set-mono"
                type={keyVisible ? "text" : "password"}
                autoComplete="off"
                spellCheck={false}
                aria-label="API キー"
                value={edit.apiKey}
                placeholder={KEY_PLACEHOLDERS[provider]}
                onChange={(e) => change({ ...edit, apiKey: e.target.value })}
              />
              <button type="button" className="tvo-set-btn" title={keyVisible ? "キーを隠す" : "キーを表示"} aria-label={keyVisible ? "キーを隠す" : "キーを表示"} onClick={() => setKeyVisible((v) => !v)}>
                {keyVisible ? "🙈" : "👁"}
              </button>
            </div>
            {maskedKey(edit.apiKey) && <div className="tvo-set-section-hint tvo-set-mono">{maskedKey(edit.apiKey)}</div>}
          </SettingsSection>
        </>
      )}

      {provider !== "apple" && (
        <SettingsSection title="接続テスト">
          <button type="button" className="tvo-set-btn" disabled={testing || !(isLocal || edit.apiKey.trim() !== "")} onClick={() => void runTest()}>
            {testing ? "確認中..." : "🔌 接続を確認"}
          </button>
          {result && (
            <div className={result.ok ? "tvo-set-ok" : "tvo-set-bad"} style={{ wordBreak: "break-all" }}>
              {result.message}
            </div>
          )}
        </SettingsSection>
      )}
    </>
  );
}
