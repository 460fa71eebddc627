// Two conditions a start must survive, on the real binary: leftovers of writes cut short by a
// kill, and a Secret Service that stops answering. The program runs on a private D-Bus session
// with a gnome-keyring of its own, so stopping that keyring touches no other test.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { invoke, sleep, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { RENDER_ENV, decodePng, grabWindow } from "../lib/screens.mjs";

const artifacts = process.env.TESSIVO_E2E_ARTIFACTS || path.join(os.tmpdir(), "tessivo-e2e-artifacts");
fs.mkdirSync(artifacts, { recursive: true });
const KEY_SAVE_FAILED = "⚠ APIキーを保存できませんでした。キーリングを確認してください";

const work = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-keyring-"));
let bus;
let keyring;

/** A D-Bus session of this file's own; resolves to its address. */
async function startBus() {
  const child = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "inherit"] });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  const address = await waitFor(() => (out.includes("\n") ? out.trim() : null), { timeoutMs: 10_000, message: "dbus-daemon" });
  return { child, address };
}

function nameHasOwner(address, name) {
  const r = spawnSync("gdbus", ["call", "--address", address, "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name], { encoding: "utf8" });
  return r.status === 0 && r.stdout.includes("true");
}

/** An unlocked gnome-keyring serving the Secret Service on `address`, in a home of its own. */
async function startKeyring(address) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address, HOME: path.join(work, "keyring-home"), XDG_RUNTIME_DIR: path.join(work, "run") };
  delete env.GNOME_KEYRING_CONTROL;
  fs.mkdirSync(env.HOME, { recursive: true });
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  const child = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], { env, stdio: ["pipe", "ignore", "inherit"] });
  child.stdin.end("tessivo-e2e");
  await waitFor(() => nameHasOwner(address, "org.freedesktop.secrets"), { timeoutMs: 10_000, message: "the keyring on the private bus" });
  return child;
}

async function stopChild(child) {
  if (!child || child.exitCode !== null) return;
  child.kill("SIGCONT");
  child.kill("SIGTERM");
  await Promise.race([once(child, "exit"), sleep(3000)]);
}

/** Mean red and green (0..1) of a rectangle [x, y, w, h] of a PNG. */
function meanColour(png, [x0, y0, w, h]) {
  const img = decodePng(fs.readFileSync(png));
  let r = 0;
  let g = 0;
  for (let y = y0; y < y0 + h; y++) {
    for (let x = x0; x < x0 + w; x++) {
      r += img.rgba[(y * img.width + x) * 4];
      g += img.rgba[(y * img.width + x) * 4 + 1];
    }
  }
  return { r: r / (w * h * 255), g: g / (w * h * 255) };
}

async function find(driver, locator, timeoutMs = 8000) {
  const by = typeof locator === "string" ? By.css(locator) : locator;
  return waitFor(async () => (await driver.findElements(by))[0], { timeoutMs, message: String(locator) });
}

// Temporary files as the atomic writer names them, an hour old or just made.
const HOUR_AGO = new Date(Date.now() - 3600_000);
function leftover(file, old) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, "half a board");
  if (old) fs.utimesSync(file, HOUR_AGO, HOUR_AGO);
  return file;
}

let app;
let stale;
let fresh;
before(async () => {
  bus = await startBus();
  keyring = await startKeyring(bus.address);
  app = await startTessivo({
    dev: true, // the cloud providers, which take an API key, are offered in development mode
    env: { ...RENDER_ENV, DBUS_SESSION_BUS_ADDRESS: bus.address },
    prepare: (a) => {
      fs.mkdirSync(a.dataDir, { recursive: true });
      fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
      const vault = path.join(a.dataDir, "vault");
      stale = [
        leftover(path.join(a.dataDir, ".tessivo.json.tmp-Ab3xYz"), true),
        leftover(path.join(vault, ".weekly.md.tmp-Qw9rTy"), true),
        leftover(path.join(vault, "archive", ".retro.md.tmp-Zz81Kp"), true),
      ];
      fresh = [leftover(path.join(vault, ".weekly.md.tmp-Mm12Nn"), false)];
    },
  });
  await app.driver.manage().window().setRect({ width: 1280, height: 800 });
});
after(async () => {
  await app?.stop();
  await stopChild(keyring);
  await stopChild(bus?.child);
  fs.rmSync(work, { recursive: true, force: true });
});

test("a start removes the writer's old temporary files from the vault and the data folder, and only those", async () => {
  await find(app.driver, ".tvo-hero-kind", 15_000);
  await waitFor(() => stale.every((f) => !fs.existsSync(f)), { timeoutMs: 8000, message: `stale files gone: ${stale.filter((f) => fs.existsSync(f))}` });
  assert.ok(fresh.every((f) => fs.existsSync(f)), "a temporary file that may belong to a running write stays");
});

test("a keyring that stops answering leaves file and store calls and board saves working; the dialog reports the key it could not save", async () => {
  const { driver } = app;
  const vault = path.join(app.dataDir, "vault");
  // A board to save later.
  await (await find(driver, ".tvo-hero-kind")).click();
  await find(driver, ".react-flow__pane");

  keyring.kill("SIGSTOP");
  await (await find(driver, "button[aria-label='設定']")).click();
  await (await find(driver, By.xpath("//button[contains(@class,'tvo-set-card')][contains(., 'クラウド')]"))).click();
  const keyField = await find(driver, "input[aria-label='API キー']");
  await keyField.sendKeys("sk-ant-never-stored-0001");
  const started = Date.now();
  await (await find(driver, ".tvo-set-save")).click();

  // While the key waits for the keyring, every file and store call is answered at once.
  await sleep(500);
  for (const [name, args] of [
    ["plugin:fs|write_text_file", { path: path.join(vault, "probe.txt"), data: "written" }],
    ["plugin:fs|read_text_file", { path: path.join(vault, "probe.txt") }],
    ["plugin:store|load", { path: "probe.json" }],
  ]) {
    const r = await invoke(driver, name, args);
    assert.ok(r.ok, `${name}: ${JSON.stringify(r.error)}`);
    // Answered before the key's save gave up on the keyring, so not queued behind it.
    assert.equal((await driver.findElements(By.css(".tvo-set-failure"))).length, 0, `${name} answered while the key waits for the keyring`);
  }
  assert.equal(fs.readFileSync(path.join(vault, "probe.txt"), "utf8"), "written");
  assert.notEqual(await (await find(driver, ".tvo-set-save")).getText(), "✓ 保存しました");

  // The keyring never answers: after the credential call's bound (25 s) the save ends as a
  // failure, said in Japanese. A loaded machine adds to the time of the steps around it.
  const failure = await find(driver, ".tvo-set-failure", 90_000);
  assert.equal(await failure.getText(), KEY_SAVE_FAILED);
  assert.equal(await (await find(driver, ".tvo-set-save")).getText(), "保存");
  console.log(`failure shown ${Date.now() - started} ms after the save`);
  const shot = await grabWindow(driver, "settings-key-save-failed");
  // In the picture the failure line is drawn in red inside the dialog, above the save button.
  const rect = await driver.executeScript(
    "const r = document.querySelector('.tvo-set-failure').getBoundingClientRect(); return [r.x, r.y, r.width, r.height].map(Math.round)",
  );
  const dialog = await driver.executeScript("const r = document.querySelector('.tvo-set-dialog').getBoundingClientRect(); return [r.x, r.y, r.right, r.bottom]");
  assert.ok(rect[0] >= dialog[0] && rect[1] >= dialog[1] && rect[0] + rect[2] <= dialog[2] && rect[1] + rect[3] <= dialog[3], "inside the dialog");
  const { r, g } = meanColour(shot, rect);
  assert.ok(r - g > 0.03, `the failure line is red in the screenshot (mean r ${r}, g ${g})`);
  // The rest of the record is in the settings file, and the key in no file.
  const settings = fs.readFileSync(path.join(app.dataDir, "tessivo.json"), "utf8");
  assert.equal(JSON.parse(settings).tessivo_ai_config.provider, "claude");
  assert.doesNotMatch(settings, /sk-ant-never-stored/);

  // The keyring is still stopped: a board edit reaches its file.
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(async () => (await driver.findElements(By.css(".tvo-set-dialog"))).length === 0, { message: "dialog closed" });
  await driver.executeScript("document.activeElement && document.activeElement.blur && document.activeElement.blur()");
  await driver.actions().sendKeys("n").perform();
  await find(driver, ".tvo-node-field");
  await driver.actions().sendKeys("鍵なしでも保存", Key.ENTER).perform();
  await waitFor(
    () => fs.readdirSync(vault).some((n) => n.endsWith(".md") && fs.readFileSync(path.join(vault, n), "utf8").includes("鍵なしでも保存")),
    { timeoutMs: 8000, message: "the board file with the new node" },
  );
});
