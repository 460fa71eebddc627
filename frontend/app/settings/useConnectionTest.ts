// The connection test of the chosen back end, and its result until the settings change.
import { useState } from "react";
import type { AiConfig } from "../../ai/aiConfig";
import { testConnection, type ConnectionTestResult } from "../../ai/testConnection";
import { engineAddressProblem } from "./aiTabState";

export interface ConnectionTest {
  testing: boolean;
  result: ConnectionTestResult | null;
  run: () => Promise<void>;
  clear: () => void;
}

export function useConnectionTest(edit: AiConfig, isLocal: boolean): ConnectionTest {
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<ConnectionTestResult | null>(null);
  const run = async () => {
    const refused = engineAddressProblem(edit);
    if (refused) {
      setResult({ ok: false, message: `✗ ${refused}` });
      return;
    }
    setTesting(true);
    const config: AiConfig = { provider: edit.provider, model: edit.model, apiKey: edit.apiKey.trim() };
    if (isLocal) config.baseUrl = edit.baseUrl;
    try {
      setResult(await testConnection(config));
    } catch (e) {
      setResult({ ok: false, message: `✗ ${e instanceof Error ? e.message : String(e)}` });
    } finally {
      setTesting(false);
    }
  };
  return { testing, result, run, clear: () => setResult(null) };
}
