// The page follows the desktop's light or dark style as the Settings portal tells it, live: a
// stand-in portal on a private session bus answers color-scheme and announces each change.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { brightness, RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { sleep, startTessivo, waitFor, waitText, withSettings } from "../lib/tessivo.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const fakePortal = path.join(repoRoot, "build/e2e/fakes/settings_portal/settings_portal");

/** The next line a process prints that matches `pattern`. */
function lineOf(lines, pattern) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no line ${pattern} in 10 s`)), 10_000);
    const look = (line) => {
      if (!pattern.test(line)) return;
      clearTimeout(timer);
      lines.off("line", look);
      resolve(line);
    };
    lines.on("line", look);
  });
}

/** A session bus of this test's own, so that no other test's program sees its portal. */
async function privateBus() {
  const daemon = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
  const address = (await lineOf(readline.createInterface({ input: daemon.stdout }), /^unix:/)).trim();
  return { address, stop: () => daemon.kill("SIGTERM") };
}

async function startPortal(address, scheme) {
  const portal = spawn(fakePortal, [String(scheme)], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = readline.createInterface({ input: portal.stdout });
  await lineOf(lines, /^ready$/);
  return {
    set: async (value) => {
      const changed = lineOf(lines, new RegExp(`^changed ${value}$`));
      portal.stdin.write(`${value}\n`);
      await changed;
    },
    stop: async () => {
      portal.stdin.end();
      await Promise.race([once(portal, "exit"), sleep(2000)]);
    },
  };
}

const darkQuery = "return matchMedia('(prefers-color-scheme: dark)').matches";

test("the home view is drawn dark while the desktop prefers dark, and light again once it stops, without a restart", { timeout: 120_000, skip: !fs.existsSync(fakePortal) && `no ${fakePortal} (build with tests)` }, async () => {
  const bus = await privateBus();
  const portal = await startPortal(bus.address, 1);
  const app = await startTessivo({ prepare: withSettings(), env: { ...RENDER_ENV, DBUS_SESSION_BUS_ADDRESS: bus.address } });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await waitText(driver, ".tvo-hero-bubble", /何を話そうか？/, 15_000);

    /** The page as the scheme leaves it: its query, then a screenshot whose whole window is dark or light. */
    const expectDrawn = async (name, dark) => {
      await waitFor(async () => (await driver.executeScript(darkQuery)) === dark, { timeoutMs: 5000, message: `${name}: page dark = ${dark}` });
      await sleep(600); // the theme's colour transitions
      const shot = await screenshot(driver, name);
      const whole = { x: 0, y: 0, width: shot.width, height: shot.height };
      const b = brightness(shot, whole);
      console.log(`${name}: brightness ${b.toFixed(2)}`);
      if (dark) assert.ok(b < 0.3, `${name}: drawn dark, brightness ${b.toFixed(2)}`);
      else assert.ok(b > 0.65, `${name}: drawn light, brightness ${b.toFixed(2)}`);
    };

    await expectDrawn("desktop-prefers-dark", true);
    await portal.set(2); // prefer light
    await expectDrawn("desktop-prefers-light", false);
    await portal.set(1);
    await expectDrawn("desktop-prefers-dark-again", true);
    // No preference: GTK's own setting holds, which is light here.
    await portal.set(0);
    await expectDrawn("desktop-no-preference", false);
  } finally {
    await app.stop();
    await portal.stop();
    bus.stop();
  }
});
