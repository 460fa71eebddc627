// One tuning parameter: number field, slider, reset and hint.
import { useState, type CSSProperties } from "react";
import type { TuneParamDef } from "../../settings/tuneParams";
import { clampTune, fillPercent, formatTuneValue, parseTuneInput } from "./tuneFormat";

export interface TuneParamRowProps {
  def: TuneParamDef;
  value: number;
  defaultValue: number;
  onChange: (value: number) => void;
  onReset: () => void;
}

export function TuneParamRow({ def, value, defaultValue, onChange, onReset }: TuneParamRowProps) {
  const [hintShown, setHintShown] = useState(false);
  // While the field has focus it shows what is typed, so a partial "3" on the way
  // to "30" is not rewritten to the clamped minimum under the cursor.
  const [draft, setDraft] = useState<string | null>(null);
  const modified = value !== defaultValue;
  const shown = formatTuneValue(value, def.step);

  const apply = (text: string) => {
    const n = parseTuneInput(text);
    if (n === null) return;
    const next = clampTune(n, def);
    if (next !== value) onChange(next);
  };

  return (
    <div className={"tvo-tune-row" + (modified ? " is-modified" : "")} data-key={def.key}>
      <div className="tvo-tune-row-head">
        <span className="tvo-tune-dot" aria-hidden="true" />
        <button type="button" className="tvo-tune-label" aria-expanded={hintShown} onClick={() => setHintShown((v) => !v)}>
          {def.label}
        </button>
        <input
          className="tvo-tune-number"
          type="text"
          inputMode="decimal"
          aria-label={def.label}
          value={draft ?? shown}
          onFocus={() => setDraft(shown)}
          onChange={(e) => {
            setDraft(e.target.value);
            apply(e.target.value);
          }}
          onBlur={() => setDraft(null)}
          onKeyDown={(e) => {
            if (e.key === "Enter") (e.target as HTMLInputElement).blur();
          }}
        />
        <span className="tvo-tune-unit">{def.unit}</span>
        {modified && (
          <button type="button" className="tvo-tune-reset" title={"デフォルト (" + defaultValue + ") に戻す"} onClick={onReset}>
            ↩
          </button>
        )}
      </div>
      <input
        className="tvo-tune-slider"
        type="range"
        aria-label={def.label + " スライダー"}
        min={def.min}
        max={def.max}
        step={def.step}
        value={value}
        style={{ "--tvo-tune-fill": fillPercent(value, def) + "%" } as CSSProperties}
        onChange={(e) => apply(e.target.value)}
      />
      <div className="tvo-tune-range">
        <span>{formatTuneValue(def.min, def.step)}</span>
        <button type="button" className="tvo-tune-hint-toggle" onClick={() => setHintShown((v) => !v)}>
          {hintShown ? "▲ 閉じる" : "▼ 説明"}
        </button>
        <span>{formatTuneValue(def.max, def.step)}</span>
      </div>
      {hintShown && (
        <p className="tvo-tune-hint">
          {def.hint}
          <span className="tvo-tune-hint-default">{"(default: " + defaultValue + ")"}</span>
        </p>
      )}
    </div>
  );
}

export default TuneParamRow;
