// Editing the overridable model prompts; an override equal to the built-in text is not kept.
import { useEffect, useRef, useState } from "react";
import { clearPromptOverride, hasPromptOverride, PROMPT_DEFS, readPrompt, setPromptOverride, type PromptId } from "../../ai/promptStore";

export const SAVED_NOTICE_MS = 1600;

export function PromptEditor() {
  const [id, setId] = useState<PromptId>(PROMPT_DEFS[0].id);
  const def = PROMPT_DEFS.find((d) => d.id === id) ?? PROMPT_DEFS[0];
  const [text, setText] = useState(() => readPrompt(def.id, def.defaultValue));
  // Bumped after every write so the "✎ " marks and the reset button re-read storage.
  const [, setRevision] = useState(0);
  const [saved, setSaved] = useState(false);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (savedTimer.current) clearTimeout(savedTimer.current);
    },
    [],
  );

  const choose = (next: PromptId) => {
    const d = PROMPT_DEFS.find((p) => p.id === next);
    if (!d) return;
    setId(d.id);
    setText(readPrompt(d.id, d.defaultValue));
  };

  const save = () => {
    if (text.trim() === "" || text === def.defaultValue) {
      clearPromptOverride(def.id);
      setText(def.defaultValue);
    } else {
      setPromptOverride(def.id, text);
    }
    setRevision((r) => r + 1);
    setSaved(true);
    if (savedTimer.current) clearTimeout(savedTimer.current);
    savedTimer.current = setTimeout(() => {
      savedTimer.current = null;
      setSaved(false);
    }, SAVED_NOTICE_MS);
  };

  const reset = () => {
    clearPromptOverride(def.id);
    setText(def.defaultValue);
    setRevision((r) => r + 1);
  };

  return (
    <section className="tvo-tune-section tvo-tune-prompts">
      <h3 className="tvo-tune-section-title">Prompts</h3>
      <select className="tvo-tune-prompt-select" aria-label="プロンプト" value={id} onChange={(e) => choose(e.target.value as PromptId)}>
        {PROMPT_DEFS.map((d) => (
          <option key={d.id} value={d.id}>
            {(hasPromptOverride(d.id) ? "✎ " : "") + d.label}
          </option>
        ))}
      </select>
      <p className="tvo-tune-prompt-desc">{def.description}</p>
      <textarea
        className="tvo-tune-prompt-text"
        aria-label={def.label}
        rows={8}
        spellCheck={false}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="tvo-tune-prompt-actions">
        <button type="button" className="tvo-tune-button is-primary" onClick={save}>
          {saved ? "保存済み" : "保存"}
        </button>
        <button type="button" className="tvo-tune-button" disabled={!hasPromptOverride(def.id)} onClick={reset}>
          リセット
        </button>
      </div>
    </section>
  );
}
