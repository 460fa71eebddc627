// The local back ends: the engine's readiness, the catalogue's models and the advanced connection settings.
import { lazy, Suspense, useEffect, useState } from "react";
import type { AiConfig } from "../../ai/aiConfig";
import { defaultCatalogModel, type ModelCatalog } from "../../ai/catalog";
import { listLocalModels } from "../../ai/engine";
import { DEFAULT_LOCAL_BASE_URL } from "../../ai/hosts";
import { chooseProvider, engineAddressProblem, typeBaseUrl } from "./aiTabState";
import { OllamaModelFolder } from "./OllamaModelFolder";
import { OllamaSetupCard } from "./OllamaSetupCard";
import type { EngineReadiness } from "./useEngineReadiness";
import { SettingsSection } from "../../ui/SettingsSection";

const ModelDownloadCard = lazy(() => import("../../ai/ModelDownloadCard"));

export interface LocalAiSectionsProps {
  edit: AiConfig;
  change: (next: AiConfig) => void;
  catalog: ModelCatalog | null;
  readiness: EngineReadiness;
  /** Kept by the tab, so it outlives a switch to a cloud service and back. */
  advanced: boolean;
  onToggleAdvanced: () => void;
}

/** The names the engine holds, asked once it answers; empty until then or when listing fails. */
function useInstalledModels(ready: boolean | null): readonly string[] {
  const [names, setNames] = useState<readonly string[]>([]);
  useEffect(() => {
    if (ready !== true) return;
    let alive = true;
    listLocalModels().then(
      (models) => alive && setNames(models.map((m) => m.name)),
      () => {},
    );
    return () => {
      alive = false;
    };
  }, [ready]);
  return names;
}

function ModelsSection({ edit, change, catalog, ready }: Pick<LocalAiSectionsProps, "edit" | "change" | "catalog"> & { ready: boolean | null }) {
  const provider = edit.provider;
  const installed = useInstalledModels(ready);
  return (
    <SettingsSection title="使うモデル" hint={ready === true ? "「取得」ボタンを押すとダウンロードが始まります（数 GB）。回線が安定した環境を推奨。" : undefined}>
      {/* Out of reach until the engine is ready: neither the pointer nor Tab starts a download. */}
      <div className="tvo-set-col" inert={ready !== true} style={ready === true ? undefined : { opacity: 0.55, pointerEvents: "none" }}>
        <Suspense fallback={null}>
          {catalog?.models.map((m) => (
            <ModelDownloadCard
              key={m.id}
              model={m}
              compact
              alreadyInstalled={installed.includes(m.id)}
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
  );
}

function AdvancedSection({ edit, change, advanced, onToggleAdvanced }: Pick<LocalAiSectionsProps, "edit" | "change" | "advanced" | "onToggleAdvanced">) {
  const refused = engineAddressProblem(edit);
  return (
    <section className="tvo-set-section">
      <button type="button" className="tvo-set-toggle" aria-expanded={advanced} onClick={onToggleAdvanced}>
        <span style={{ display: "inline-block", transform: advanced ? "rotate(90deg)" : undefined }}>▸</span> 詳細設定（上級者向け）
      </button>
      {advanced && (
        <>
          <div className="tvo-set-section-hint">通常は変更不要です。このパソコンの Ollama を localhost の名前で指定したい場合などに設定してください。</div>
          <label className="tvo-set-col">
            <span className="tvo-set-label">接続先 URL</span>
            <input
              className="tvo-set-input"
              value={edit.baseUrl ?? ""}
              placeholder={DEFAULT_LOCAL_BASE_URL}
              aria-invalid={refused !== null}
              onChange={(e) => change(typeBaseUrl(edit, e.target.value))}
            />
          </label>
          {refused && (
            <div className="tvo-set-bad" role="alert" data-testid="engine-address-refused">
              {refused}
            </div>
          )}
          {edit.provider === "ollama" && (
            <label className="tvo-set-col">
              <span className="tvo-set-label">モデル名（手動指定）</span>
              <input className="tvo-set-input" value={edit.model} placeholder="例: llama3, qwen2.5:7b" onChange={(e) => change({ ...edit, model: e.target.value })} />
            </label>
          )}
          <OllamaModelFolder />
        </>
      )}
    </section>
  );
}

export function LocalAiSections({ edit, change, catalog, readiness, advanced, onToggleAdvanced }: LocalAiSectionsProps) {
  const { ready, installed, check } = readiness;
  return (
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
      <ModelsSection edit={edit} change={change} catalog={catalog} ready={ready} />
      <AdvancedSection edit={edit} change={change} advanced={advanced} onToggleAdvanced={onToggleAdvanced} />
    </>
  );
}
