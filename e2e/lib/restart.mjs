// A second start that finds the first run's state: its home, cache and config are kept
// and copied into the new run's folders.
import fs from "node:fs";
import path from "node:path";

const PARTS = ["home", "cache", "config"];

/** Keeps a run's home, cache and config; returns the folder that holds them. */
export function keepState(app) {
  const keep = fs.mkdtempSync(path.join(path.dirname(app.dir), "tessivo-keep-"));
  for (const part of PARTS) {
    const from = path.join(app.dir, part);
    if (fs.existsSync(from)) fs.cpSync(from, path.join(keep, part), { recursive: true });
  }
  fs.writeFileSync(path.join(keep, "origin"), app.dir);
  return keep;
}

/** A `prepare` for startTessivo that puts the kept state into the new run. */
export const restoreState = (keep) => async (app) => {
  // The stored vault path names the first run's folder: point that name at this run's,
  // or the second start finds no vault and stays on the home view.
  const origin = fs.readFileSync(path.join(keep, "origin"), "utf8");
  fs.rmSync(origin, { recursive: true, force: true });
  fs.symlinkSync(app.dir, origin);
  for (const part of PARTS) {
    const from = path.join(keep, part);
    if (fs.existsSync(from)) fs.cpSync(from, path.join(app.dir, part), { recursive: true });
  }
};

/** Removes the kept state and the link that stood in for the first run's folder. */
export function dropKeptState(keep) {
  if (!keep) return;
  const origin = path.join(keep, "origin");
  if (fs.existsSync(origin)) fs.rmSync(fs.readFileSync(origin, "utf8"), { force: true });
  fs.rmSync(keep, { recursive: true, force: true });
}
