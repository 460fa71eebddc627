// Runs a test file again inside namespaces of its own: a network with loopback alone (the
// engine's fixed port the test's own) and, when asked, its own mounts (a small or read-only
// file system for the vault). The inner run has its own display and session bus.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import path from "node:path";
import { repoRoot } from "./tessivo.mjs";

export const INSIDE_OWN_NAMESPACE = process.env.TESSIVO_E2E_NETNS === "1";

/** Whether this machine lets a test make user namespaces (some containers do not). */
export function canUnshare(mounts = false) {
  return spawnSync("unshare", [mounts ? "-rnm" : "-rn", "ip", "link", "set", "lo", "up"]).status === 0;
}

/** Runs `fileUrl`'s tests inside; resolves once they all passed, printing their summary lines. */
export async function runInsideOwnNamespace(fileUrl, { mounts = false } = {}) {
  const self = path.relative(path.join(repoRoot, "e2e"), new URL(fileUrl).pathname);
  // The test runner marks its children; the inner run is a runner of its own.
  const { NODE_TEST_CONTEXT: _runner, ...env } = process.env;
  const child = spawn("unshare", [mounts ? "-rnm" : "-rn", "bash", "-c", `ip link set lo up && exec bash e2e/run.sh ${self}`], {
    cwd: repoRoot,
    env: { ...env, TESSIVO_E2E_NETNS: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  child.stdout.on("data", (c) => (out += c));
  child.stderr.on("data", (c) => (out += c));
  const code = await new Promise((resolve) => child.on("exit", resolve));
  console.log(out.split("\n").filter((l) => /^\s*(not )?ok |^# (pass|fail)|screenshot:/.test(l)).join("\n"));
  assert.equal(code, 0, out.slice(-20_000));
  assert.match(out, /# pass [1-9]/, "the tests ran inside");
  assert.match(out, /# fail 0/);
}
