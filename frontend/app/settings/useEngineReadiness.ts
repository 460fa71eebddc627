// Whether the local engine is installed and answering, looked at again every few seconds while a local engine is chosen.
import { useCallback, useEffect, useMemo, useState } from "react";
import type { ProviderId } from "../../ai/aiConfig";
import { ensureEngineRunning, getEngineStatus } from "../../ai/engine";
import { recheckEngine } from "../../ai/engineState";
import { checkReadiness, startOnce } from "./aiTabState";

export const RECHECK_MS = 3000;

export interface EngineReadiness {
  /** null while the first check runs. */
  ready: boolean | null;
  installed: boolean;
  check: () => Promise<boolean>;
}

export function useEngineReadiness(provider: ProviderId, givenStart?: () => Promise<boolean>): EngineReadiness {
  const [ready, setReady] = useState<boolean | null>(null);
  const [installed, setInstalled] = useState(false);

  // The checks repeat every few seconds; the engine is started by the first of them only.
  const ownStart = useMemo(() => startOnce(ensureEngineRunning), []);
  const startEngine = givenStart ?? ownStart;
  const check = useCallback(async () => {
    const r = await checkReadiness({ getEngineStatus, ensureEngineRunning: startEngine });
    setInstalled(r.installed);
    setReady(r.ready);
    // An engine this tab started answers for the notice and the status dot as well.
    if (r.ready) void recheckEngine();
    return r.ready;
  }, [startEngine]);

  // Both local providers name the one server on this machine (the page reaches no other); while
  // one is chosen and not ready, look again every 3 s.
  const local = provider === "local" || provider === "ollama";
  useEffect(() => {
    if (!local) return;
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
  }, [local, check]);

  return { ready, installed, check };
}
