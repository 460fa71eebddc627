// What the welcome dialog finds out on opening: the local engine, the suggested model and whether
// it is there, and the vault folder (the stored one, or the default).
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { defaultCatalogModel, fetchModelCatalog, type CatalogModel } from "../../ai/catalog";
import { ensureEngineRunning, getEngineStatus, isModelInstalled } from "../../ai/engine";
import { recheckEngine } from "../../ai/engineState";
import { defaultVaultPath, getVaultPath } from "../../vault/vaultFolder";
import { probeEngine, type EngineState } from "./onboardingSteps";

export interface OnboardingSetup {
  engine: EngineState;
  model: CatalogModel | null;
  modelReady: boolean;
  setModelReady: (ready: boolean) => void;
  vault: string;
  setVault: (path: string) => void;
  probe: () => Promise<void>;
  /** False once the dialog has gone: late answers are dropped. */
  alive: RefObject<boolean>;
}

export function useOnboardingSetup(): OnboardingSetup {
  const [engine, setEngine] = useState<EngineState>("checking");
  const [model, setModel] = useState<CatalogModel | null>(null);
  const [modelReady, setModelReady] = useState(false);
  const [vault, setVault] = useState("");
  const alive = useRef(true);
  const suggested = useRef<CatalogModel | null>(null);

  /** Whether the running engine holds the suggested model: asked after every probe that finds it running. */
  const lookForModel = useCallback(async () => {
    const m = suggested.current;
    if (!m) return;
    const present = await isModelInstalled(m.id).catch(() => false);
    if (alive.current && suggested.current === m) setModelReady(present);
  }, []);

  const probe = useCallback(async () => {
    setEngine("checking");
    const state = await probeEngine({ getEngineStatus, ensureEngineRunning });
    // What the wizard learnt holds for the notice and the status dot too.
    void recheckEngine();
    if (!alive.current) return;
    setEngine(state);
    if (state === "running") await lookForModel();
  }, [lookForModel]);

  useEffect(() => {
    alive.current = true;
    const stored = getVaultPath();
    if (stored) setVault(stored);
    else void defaultVaultPath().then((p) => alive.current && setVault((v) => v || p), () => {});
    void (async () => {
      await probe();
      const catalog = await fetchModelCatalog();
      const found = defaultCatalogModel(catalog) ?? null;
      if (!alive.current) return;
      suggested.current = found;
      setModel(found);
      await lookForModel();
    })();
    return () => {
      alive.current = false;
    };
  }, [probe, lookForModel]);

  return { engine, model, modelReady, setModelReady, vault, setVault, probe, alive };
}
