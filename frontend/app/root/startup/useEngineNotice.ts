// Which engine notice the machine calls for, and its dismissal, which holds across starts until
// the engine's state changes. The engine is looked at again whenever the window gains focus.
import { useCallback, useEffect, useState } from "react";
import { isEngineInstalled } from "../../../ai/engine";
import { recheckEngine } from "../../../ai/engineState";
import { readSetting, removeSetting, writeSetting } from "../../../settings/settingsStore";

/** No program to run, a program that does not answer, or an engine without the chosen model. */
export type EngineNoticeKind = "not-installed" | "not-running" | "model-missing";

/** The notice kind the user last closed. */
export const ENGINE_NOTICE_DISMISSED_KEY = "tessivo_engine_notice_dismissed";

export interface EngineNotice {
  /** The notice to draw, or null. */
  shown: EngineNoticeKind | null;
  dismiss: () => void;
}

/** `reached`: the engine answered (true), did not (false), or was not asked (null). */
export function useEngineNotice(reached: boolean | null, modelMissing: boolean): EngineNotice {
  const [kind, setKind] = useState<EngineNoticeKind | null>(null);
  const [dismissed, setDismissed] = useState(() => readSetting<string>(ENGINE_NOTICE_DISMISSED_KEY));

  useEffect(() => {
    let alive = true;
    if (reached === false) {
      // Telling someone to start a program they do not have helps nobody: look for it first.
      void isEngineInstalled().then((installed) => alive && setKind(installed ? "not-running" : "not-installed"));
    } else {
      // An answer, or no local engine to speak of: the notice goes at once.
      setKind(reached === true && modelMissing ? "model-missing" : null);
    }
    return () => {
      alive = false;
    };
  }, [reached, modelMissing]);

  // A working engine ends the dismissal: the next failure is news again.
  useEffect(() => {
    if (reached === true && !modelMissing && dismissed !== null) {
      setDismissed(null);
      void removeSetting(ENGINE_NOTICE_DISMISSED_KEY).catch(() => {});
    }
  }, [reached, modelMissing, dismissed]);

  const dismiss = useCallback(() => {
    if (!kind) return;
    setDismissed(kind);
    void writeSetting(ENGINE_NOTICE_DISMISSED_KEY, kind).catch(() => {});
  }, [kind]);

  return { shown: kind !== null && kind !== dismissed ? kind : null, dismiss };
}

const FOCUS_RECHECK_GAP_MS = 1000;

/** The user may have started or stopped the engine in another window: ask again on focus. */
export function useEngineRecheckOnFocus(): void {
  useEffect(() => {
    let last = 0;
    const onFocus = () => {
      const now = Date.now();
      if (now - last < FOCUS_RECHECK_GAP_MS) return;
      last = now;
      void recheckEngine();
    };
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, []);
}
