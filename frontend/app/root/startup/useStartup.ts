// The start-up sequence, run once, then the local model's warm-up whatever its outcome.
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { recheckEngine, reportEngine, useEngineState } from "../../../ai/engineState";
import { shouldWarmUp, warmUpLocalModel } from "../../../ai/warmUp";
import { applyStartup, chooseOtherVaultFolder, finishStartupReads, switchVaultFolder, type StartupFound } from "../../workspace/startup";
import { getVaultPath } from "../../workspace/vaultPort";
import type { Workspace } from "../../workspace/workspace";

export interface StartupUi {
  setShowHome: (show: boolean) => void;
  setNotice: (text: string) => void;
}

export interface Startup {
  ready: boolean;
  vaultFolder: string | null;
  onboardingShown: boolean;
  /** Closes the first-run dialog and opens the folder it stored, once start-up is through. */
  finishOnboarding: () => void;
  warmingUp: boolean;
  /** What the local engine last did: answered, gave no answer, or not asked yet (null). */
  engineReached: boolean | null;
  /** A batch's call answered or not: the engine is looked at again. */
  setEngineReached: (reached: boolean) => void;
  /** The engine's last answer said the configured model is not on it. */
  modelMissing: boolean;
  /** Why the vault folder could not be opened or listed; null when it was. */
  vaultFailure: string | null;
  /** Lets the user choose another vault folder and opens it. */
  chooseVault: () => void;
}

/**
 * `ahead`: the reads, in already, of a start-up that lands on the empty vault's home view with
 * nothing over it; the first render is then that view as start-up leaves it.
 */
export function useStartup(ws: Workspace, ui: StartupUi, ahead?: StartupFound): Startup {
  const [ready, setReady] = useState(ahead !== undefined);
  const [vaultFolder, setVaultFolder] = useState<string | null>(ahead && "path" in ahead.folder ? ahead.folder.path : null);
  const [onboardingShown, setOnboardingShown] = useState(false);
  // Raised only for a warm-up that will be sent: with the model switch off the dot reads
  // "running" from the first frame.
  const [warmingUp, setWarmingUp] = useState(() => ahead !== undefined && shouldWarmUp());
  const engineReached = useEngineState((s) => s.reached);
  const modelMissing = useEngineState((s) => s.modelMissing);
  const setEngineReached = useCallback((answered: boolean) => (answered ? void recheckEngine() : reportEngine(false)), []);
  const [vaultFailure, setVaultFailure] = useState<string | null>(null);
  const uiRef = useRef(ui);
  uiRef.current = ui;

  const started = useRef(false);
  const startup = useRef<Promise<unknown>>(Promise.resolve());
  // Begun while the start-up screen is committed, and shown in one synchronous render: when the
  // reads are in already (the page's entry began them), the workspace takes the start-up
  // screen's place before that screen is ever drawn. Found ahead, what they found is applied
  // in this commit, before the drawn view answers any input.
  useLayoutEffect(() => {
    if (started.current) return;
    started.current = true;
    const hooks = {
      openOnboarding: () => setOnboardingShown(true),
      setVaultFolder,
      setShowHome: (show: boolean) => uiRef.current.setShowHome(show),
    };
    const apply = (found: StartupFound | null, failure: unknown) => {
      let notice = found ? null : String(failure);
      try {
        if (found) {
          const result = applyStartup(ws, hooks, found);
          // A vault folder that cannot be opened is said on the home view, with its folder choice.
          notice = result.vaultFailure ? null : result.notice;
          setVaultFailure(result.vaultFailure ?? null);
        }
      } catch (e) {
        notice = String(e);
      }
      if (notice) uiRef.current.setNotice(notice);
      setReady(true);
      // The warm-up follows at once; its flag goes up in the same render when it will be sent.
      setWarmingUp(shouldWarmUp());
    };
    const show = (found: StartupFound | null, failure: unknown) => flushSync(() => apply(found, failure));
    if (ahead) apply(ahead, null);
    void (async () => {
      const run = ahead
        ? Promise.resolve()
        : finishStartupReads().then(
            (found) => show(found, null),
            (e: unknown) => show(null, e),
          );
      startup.current = run;
      await run;
      try {
        const outcome = await warmUpLocalModel();
        if (outcome !== "skipped") reportEngine(outcome !== "unreachable", outcome === "model-missing");
      } catch {
        reportEngine(false);
      } finally {
        setWarmingUp(false);
      }
    })();
    // The reads are taken once, by the first render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ws]);

  const finishOnboarding = useCallback(() => {
    setOnboardingShown(false);
    // The wizard may have stored a configuration and seen the engine come up.
    void recheckEngine();
    void (async () => {
      await startup.current;
      const hooks = { openOnboarding: () => {}, setVaultFolder, setShowHome: (show: boolean) => uiRef.current.setShowHome(show) };
      const result = await switchVaultFolder(ws, hooks, getVaultPath() ?? "");
      if (result.vaultFailure) setVaultFailure(result.vaultFailure);
      else if (result.notice) uiRef.current.setNotice(result.notice);
    })();
  }, [ws]);

  const chooseVault = useCallback(() => {
    const hooks = { openOnboarding: () => {}, setVaultFolder, setShowHome: (show: boolean) => uiRef.current.setShowHome(show) };
    void startup.current.then(() => chooseOtherVaultFolder(ws, hooks)).then((failure) => failure !== undefined && setVaultFailure(failure));
  }, [ws]);

  return { ready, vaultFolder, onboardingShown, finishOnboarding, warmingUp, engineReached, setEngineReached, modelMissing, vaultFailure, chooseVault };
}
