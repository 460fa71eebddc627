// Runs a test file again inside a network namespace of its own (no network at all, only
// loopback), with its own display and session bus: for tests that own a fixed port or whose
// program may reach for an address outside the machine. With `mounts` it also gets mounts of its
// own (a small or read-only file system for the vault).
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import path from "node:path";
import { test } from "node:test";
import { repoRoot } from "./tessivo.mjs";

/** True in the inner run, where the file's own tests run. */
export const insideOwnNetwork = process.env.TESSIVO_E2E_NETNS === "1";

// A user namespace first, so that no privilege is needed. The kernel refuses one to a chrooted
// process, where root can still make the others without it.
const candidateFlags = (mounts) => {
  const own = mounts ? "nm" : "n";
  return process.getuid?.() === 0 ? [`-r${own}`, `-${own}`] : [`-r${own}`];
};

/** The `unshare` flags that work on this machine, or undefined where none does (some containers). */
export const unshareFlags = (mounts = false) =>
  candidateFlags(mounts).find((flags) => spawnSync("unshare", [flags, "ip", "link", "set", "lo", "up"]).status === 0);

/** Whether this machine lets a test make namespaces of its own. */
export const canUnshare = (mounts = false) => unshareFlags(mounts) !== undefined;

/** In the outer run: one test that runs the file at `fileUrl` inside its own namespace and
 *  passes when every test inside passed. `skip` skips it as a test's own option does; `mounts`
 *  gives the inner run a mount namespace too. */
export function testInOwnNetwork(fileUrl, title, { timeout = 600_000, skip = false, mounts = false } = {}) {
  if (insideOwnNetwork) return;
  const self = path.relative(path.join(repoRoot, "e2e"), new URL(fileUrl).pathname);
  const flags = skip ? undefined : unshareFlags(mounts);
  test(title, { skip: skip || (!flags && "cannot make namespaces here"), timeout }, async () => {
    // The test runner marks its children; the inner run is a runner of its own.
    const { NODE_TEST_CONTEXT: _runner, ...env } = process.env;
    const child = spawn("unshare", [flags, "bash", "-c", `ip link set lo up && exec bash e2e/run.sh ${self}`], {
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
  });
}
