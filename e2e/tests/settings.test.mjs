// The front end's settings layer run against the real binary's store file and the real
// Secret Service of this session (frontend/settings/settingsSecrets.e2e.test.ts).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";
import { repoRoot, tessivoBinary } from "../lib/tessivo.mjs";

test("an AI key never reaches tessivo.json or local storage and survives a restart", () => {
  const run = spawnSync("npx", ["vitest", "run", "settings/settingsSecrets.e2e.test.ts"], {
    cwd: path.join(repoRoot, "frontend"),
    env: { ...process.env, TESSIVO_E2E_SETTINGS: "1", TESSIVO_BIN: tessivoBinary },
    encoding: "utf8",
    timeout: 120_000,
  });
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /1 passed/);
});
