// The settings layer against the real shell: every plugin call goes through the bridge of a
// running Tessivo (real "tessivo.json", real Secret Service). Runs from e2e/tests/settings.test.mjs
// inside the end-to-end session; skipped in the plain front-end run.
import * as nodeFs from "node:fs";
import { createRequire } from "node:module";
import * as os from "node:os";
import * as nodePath from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { setIpcForTesting } from "../platform/ipc";
import { initSettings, readSetting, resetSettingsForTesting, secretName, writeSetting } from "./settingsStore";

const enabled = process.env.TESSIVO_E2E_SETTINGS === "1";
const KEY = "sk-ant-e2e-SECRET-鍵-0042";

interface App {
  driver: unknown;
  dir: string;
  dataDir: string;
  log(): string;
  stop(): Promise<void>;
}
interface Lib {
  startTessivo(options?: { prepare?: (app: App) => void | Promise<void> }): Promise<App>;
  invoke(driver: unknown, name: string, args: Record<string, unknown>): Promise<{ ok: boolean; value?: unknown; error?: unknown }>;
}

async function useBridgeOf(lib: Lib, app: App) {
  setIpcForTesting({
    async invoke(name, args) {
      const r = await lib.invoke(app.driver, name, args);
      if (!r.ok) throw r.error;
      return r.value;
    },
    listen: async () => 0,
    unlisten: async () => {},
    emit: async () => {},
  });
}

/** Stops the program; a temporary folder that is still being written to is left behind. */
async function stop(app: App) {
  try {
    await app.stop();
  } catch {
    // Only the clean-up of the temporary folder can fail here.
  }
}

describe.skipIf(!enabled)("settings through the real shell", () => {
  let keep = "";
  afterAll(() => {
    if (keep) nodeFs.rmSync(keep, { recursive: true, force: true });
  });

  it("keeps an AI key out of tessivo.json and local storage and reads it back after a restart", async () => {
    // The end-to-end helpers lie outside the front end's folder, where the module loader does not look.
    const lib = createRequire(import.meta.url)(nodePath.resolve(__dirname, "../../e2e/lib/tessivo.mjs")) as Lib;
    const config = { provider: "claude", model: "claude-sonnet", apiKey: KEY, baseUrl: "" };

    let app = await lib.startTessivo();
    try {
      await useBridgeOf(lib, app);
      resetSettingsForTesting();
      localStorage.clear();
      expect(await initSettings()).toEqual({ fallback: false });
      await writeSetting("tessivo_ai_config", config, { sensitive: true });
      await writeSetting("tessivo_ai_enabled", false);

      const file = nodeFs.readFileSync(nodePath.join(app.dataDir, "tessivo.json"), "utf8");
      expect(JSON.parse(file)).toMatchObject({ tessivo_ai_config: { ...config, apiKey: "" }, tessivo_ai_enabled: false });
      expect(file).not.toContain("SECRET");
      expect(JSON.stringify({ ...localStorage })).not.toContain("SECRET");
      expect(app.log()).not.toContain("SECRET");

      keep = nodeFs.mkdtempSync(nodePath.join(os.tmpdir(), "tessivo-keep-"));
      nodeFs.cpSync(nodePath.join(app.dir, "home"), nodePath.join(keep, "home"), { recursive: true });
    } finally {
      await stop(app);
    }

    app = await lib.startTessivo({
      prepare: (a) => nodeFs.cpSync(nodePath.join(keep, "home"), nodePath.join(a.dir, "home"), { recursive: true }),
    });
    try {
      await useBridgeOf(lib, app);
      resetSettingsForTesting();
      localStorage.clear();
      expect(await initSettings()).toEqual({ fallback: false });
      expect(readSetting("tessivo_ai_config")).toEqual(config);
      expect(readSetting("tessivo_ai_enabled")).toBe(false);
      await lib.invoke(app.driver, "plugin:credentials|delete", { name: secretName("tessivo_ai_config") });
    } finally {
      await stop(app);
      setIpcForTesting(null);
    }
  }, 60_000);
});
