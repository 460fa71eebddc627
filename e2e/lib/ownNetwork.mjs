// A test file that owns the engine's fixed port runs again inside a network namespace of its own
// (no network at all, loopback up), so other runs on the machine never meet its fake engine.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { repoRoot } from "./tessivo.mjs";

/** True inside the namespace: the file's own tests run there. */
export const IN_OWN_NETWORK = process.env.TESSIVO_E2E_NETNS === "1";

/** Outside: one test that runs the whole file `fileUrl` in its own namespace and passes with it. */
export function runInOwnNetwork(fileUrl, name, options = {}) {
  const file = path.relative(path.join(repoRoot, "e2e"), fileURLToPath(fileUrl));
  // A machine without user namespaces (some containers) cannot give the file a network of its own.
  const unshared = spawnSync("unshare", ["-rn", "ip", "link", "set", "lo", "up"]).status === 0;
  const skip = options.skip || (!unshared && "no user namespaces");
  test(`${name}, in a network namespace of its own`, { timeout: 600_000, ...options, skip }, async () => {
    // The runner marks its children; the inner run is a runner of its own.
    const { NODE_TEST_CONTEXT: _runner, ...env } = process.env;
    const inner = spawn("unshare", ["-rn", "bash", "-c", `ip link set lo up && exec bash e2e/run.sh ${file}`], {
      cwd: repoRoot,
      env: { ...env, TESSIVO_E2E_NETNS: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    const parts = [];
    for (const stream of [inner.stdout, inner.stderr]) stream.on("data", (c) => parts.push(c));
    const [code] = await once(inner, "exit");
    const out = Buffer.concat(parts).toString();
    console.log(out.split("\n").filter((l) => /^\s*(not )?ok |^# (pass|fail)|screenshot:|^# [a-z].* ms/.test(l)).join("\n"));
    assert.equal(code, 0, out.slice(-20_000));
    assert.match(out, /# pass [1-9]/, "the tests ran inside");
    assert.match(out, /# fail 0/);
  });
}
