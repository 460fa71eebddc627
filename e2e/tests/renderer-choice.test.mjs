// The drawing path the window takes at start: on a display without a GPU (Xvfb has no render
// node) Tessivo takes WebKit's shared-memory path, which its web process inherits; a choice the
// user made with WEBKIT_DISABLE_DMABUF_RENDERER stands.
import assert from "node:assert/strict";
import fs from "node:fs";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { processesOf } from "../lib/cpu.mjs";
import { startTessivo, waitFor, withSettings } from "../lib/tessivo.mjs";

/** The variable as the page's web process has it (undefined when unset). */
function webProcessSetting(home) {
  const web = processesOf(home).find((pid) => fs.readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces"));
  assert.ok(web, "a web process runs");
  const entry = fs
    .readFileSync(`/proc/${web}/environ`, "utf8")
    .split("\0")
    .find((e) => e.startsWith("WEBKIT_DISABLE_DMABUF_RENDERER="));
  return entry?.slice(entry.indexOf("=") + 1);
}

for (const [given, expected] of [
  [undefined, "1"],
  ["0", "0"],
]) {
  const name = `with WEBKIT_DISABLE_DMABUF_RENDERER ${given === undefined ? "unset" : `"${given}"`} the web process draws with it ${JSON.stringify(expected)}`;
  // The suite's own environment must leave the variable unset for the first case.
  const skip = given === undefined && process.env.WEBKIT_DISABLE_DMABUF_RENDERER !== undefined && "the variable is set for the suite";
  test(name, { skip }, async () => {
    const env = given === undefined ? {} : { WEBKIT_DISABLE_DMABUF_RENDERER: given };
    const app = await startTessivo({ env, prepare: withSettings() });
    try {
      await waitFor(async () => (await app.driver.findElements(By.css(".tvo-hero-bubble"))).length > 0, {
        timeoutMs: 20_000,
        message: "the home view drawn",
      });
      assert.equal(webProcessSetting(app.home), expected);
    } finally {
      await app.stop();
    }
  });
}
