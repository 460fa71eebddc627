// A test file run again inside a network namespace of its own: its fakes take fixed ports (the
// engine's 11434) that other runs on the machine may hold, and nothing leaves loopback.
import { spawn, spawnSync } from "node:child_process";
import path from "node:path";
import { repoRoot } from "./tessivo.mjs";

export const insideOwnNetwork = process.env.TESSIVO_E2E_NETNS === "1";

/** Whether this machine gives a user a namespace (some containers do not). */
export const ownNetworkPossible = () => spawnSync("unshare", ["-rn", "ip", "link", "set", "lo", "up"]).status === 0;

/** Runs the e2e file `file` through e2e/run.sh in a new user and network namespace: its exit code and output. */
export function runInOwnNetwork(file) {
  // The test runner marks its children; the inner run is a runner of its own.
  const { NODE_TEST_CONTEXT: _runner, ...env } = process.env;
  const rel = path.relative(path.join(repoRoot, "e2e"), file);
  return new Promise((resolve) => {
    const child = spawn("unshare", ["-rn", "bash", "-c", `ip link set lo up && exec bash e2e/run.sh ${rel}`], {
      cwd: repoRoot,
      env: { ...env, TESSIVO_E2E_NETNS: "1" },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let out = "";
    for (const s of [child.stdout, child.stderr]) s.on("data", (c) => (out += c));
    child.on("exit", (code) => resolve({ code, out }));
  });
}
