// The Shift+D side panel: live tuning values and prompt overrides.
import { useEffect, useState } from "react";
import {
  getTuneParams,
  hasTuneOverrides,
  resetAllTuneParams,
  resetTuneParam,
  setTuneParam,
  subscribeTuneParams,
  TUNE_DEFAULTS,
  TUNE_PARAM_DEFS,
} from "../../settings/tuneParams";
import { PromptEditor } from "./PromptEditor";
import { TuneParamRow } from "./TuneParamRow";
import { groupBySection } from "./tuneFormat";
import "./DebugTuningPanel.css";

const SECTIONS = groupBySection(TUNE_PARAM_DEFS);

export function DebugTuningPanel({ onClose }: { onClose: () => void }) {
  const [params, setParams] = useState(getTuneParams);
  const [modified, setModified] = useState(hasTuneOverrides);

  useEffect(() => {
    // Values may have changed between the first render and the subscription.
    setParams(getTuneParams());
    setModified(hasTuneOverrides());
    return subscribeTuneParams((next) => {
      setParams(next);
      setModified(hasTuneOverrides());
    });
  }, []);

  return (
    <aside className="tvo-tune" data-no-drag aria-label="TUNE">
      <header className="tvo-tune-header">
        <span className="tvo-tune-title">TUNE</span>
        <span className="tvo-tune-mode">Incremental</span>
        {modified && <span className="tvo-tune-badge">MODIFIED</span>}
        <span className="tvo-tune-spacer" />
        {modified && (
          <button type="button" className="tvo-tune-button" onClick={resetAllTuneParams}>
            全リセット
          </button>
        )}
        <button type="button" className="tvo-tune-close" aria-label="閉じる" onClick={onClose}>
          ×
        </button>
      </header>
      <div className="tvo-tune-body">
        {SECTIONS.map((section) => (
          <section key={section.title} className="tvo-tune-section">
            <h3 className="tvo-tune-section-title">{section.title}</h3>
            {section.defs.map((def) => (
              <TuneParamRow
                key={def.key}
                def={def}
                value={params[def.key]}
                defaultValue={TUNE_DEFAULTS[def.key]}
                onChange={(v) => setTuneParam(def.key, v)}
                onReset={() => resetTuneParam(def.key)}
              />
            ))}
          </section>
        ))}
        <PromptEditor />
      </div>
      <footer className="tvo-tune-footer">Shift+D で閉じる / 変更は即時反映・再起動後も維持</footer>
    </aside>
  );
}

export default DebugTuningPanel;
