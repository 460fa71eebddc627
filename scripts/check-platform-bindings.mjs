// Fails naming every platform binding that a project's lockfile names for this machine and that
// `npm ci` left out. npm skips an optional package that fails to install and still reports
// success, so a missing bundler binding would surface only minutes later in the build.
// Usage: node scripts/check-platform-bindings.mjs <project folder>...
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

/** Whether a lockfile's os/cpu/libc list admits this value ("!x" excludes x). */
function admits(list, value) {
  if (list === undefined) return true;
  const values = Array.isArray(list) ? list : [list];
  if (values.some((v) => v === `!${value}`)) return false;
  const positive = values.filter((v) => !v.startsWith("!"));
  return positive.length === 0 || positive.includes(value);
}

function libc() {
  if (process.platform !== "linux") return undefined;
  const report = process.report?.getReport();
  return report?.header?.glibcVersionRuntime ? "glibc" : "musl";
}

/** Lockfile paths of the platform packages meant for this machine that are not installed. */
export function missingBindings(project, machine = { os: process.platform, cpu: process.arch, libc: libc() }) {
  const lock = JSON.parse(readFileSync(join(project, "package-lock.json"), "utf8"));
  const missing = [];
  for (const [path, entry] of Object.entries(lock.packages ?? {})) {
    if (path === "" || entry.inBundle) continue;
    if (entry.os === undefined && entry.cpu === undefined && entry.libc === undefined) continue;
    if (!admits(entry.os, machine.os) || !admits(entry.cpu, machine.cpu)) continue;
    if (machine.libc !== undefined && !admits(entry.libc, machine.libc)) continue;
    // A nested binding belongs to its parent package; without the parent nothing needs it.
    const parent = path.slice(0, Math.max(0, path.lastIndexOf("/node_modules/")));
    if (parent !== "" && !existsSync(join(project, parent, "package.json"))) continue;
    if (!existsSync(join(project, path, "package.json"))) missing.push(path.replace(/^.*node_modules\//, ""));
  }
  return missing;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  let failed = false;
  for (const project of process.argv.slice(2)) {
    const missing = missingBindings(project);
    if (missing.length > 0) {
      failed = true;
      console.error(
        `setup: npm ci in ${project} left out the platform binding${missing.length > 1 ? "s" : ""} ` +
          `${missing.join(", ")} for ${process.platform}-${process.arch} (Node ${process.version}); ` +
          `remove ${project}/node_modules and run setup again`,
      );
    }
  }
  process.exit(failed ? 1 : 0);
}
