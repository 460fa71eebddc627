// The update flow on the real binary against a release site on loopback, with a minisign key pair
// made for this run. The program under test is a copy of the binary, so an install replaces the
// copy and never the build.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { By } from "selenium-webdriver";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
// The build made for tests: the only one that lets the variables below point the updater here.
const builtBinary = path.join(path.dirname(process.env.TESSIVO_BIN || path.join(repoRoot, "build/native/src/Tessivo")), "tessivo-for-tests");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tessivo-update-"));
const program = path.join(work, "bin", "Tessivo");
fs.mkdirSync(path.dirname(program));
fs.copyFileSync(builtBinary, program);
fs.chmodSync(program, 0o755);
// The helpers start $TESSIVO_BIN; this file runs in its own process, so only its tests see the copy.
process.env.TESSIVO_BIN = program;
const { invoke, startTessivo, waitFor } = await import("../lib/tessivo.mjs");
const { openUpdateSection, startReleaseSite } = await import("../lib/updates.mjs");

const RENDER_ENV = { WEBKIT_DISABLE_DMABUF_RENDERER: "1", MESA_SHADER_CACHE_DISABLE: "true" };
const NEW_VERSION = "9.0.0";
const NOTES = "グラフが速くなりました\n不具合を修正";
// Run after the restart: leaves its arguments where the test can see them.
const PACKAGE = '#!/bin/sh\necho "restarted $*" > "$(dirname "$0")/restarted"\n';

function minisign(args) {
  const run = spawnSync("minisign", args, { input: "", encoding: "utf8" });
  assert.equal(run.status, 0, `minisign ${args.join(" ")}: ${run.stderr}`);
}

function makeKey() {
  const pub = path.join(work, "release.pub");
  const sec = path.join(work, "release.sec");
  minisign(["-G", "-W", "-p", pub, "-s", sec]);
  return { secret: sec, publicB64: fs.readFileSync(pub).toString("base64") };
}

/** The Base64 of the .minisig file of `bytes`, as the manifest carries it; the trusted comment
 *  names `version`. */
function sign(key, bytes, version = NEW_VERSION) {
  const file = path.join(work, "package");
  fs.writeFileSync(file, bytes);
  minisign(["-S", "-s", key.secret, "-m", file, "-x", `${file}.minisig`, "-t", `tessivo release\tversion:${version}`]);
  return fs.readFileSync(`${file}.minisig`).toString("base64");
}

let key;
let site;
before(async () => {
  key = makeKey();
  site = await startReleaseSite();
});
after(async () => {
  await site.close();
  fs.rmSync(work, { recursive: true, force: true });
});

/** Offers NEW_VERSION with `served` as the package and `signature` for it. */
function publish(served, signature) {
  site.files.set("/tessivo/pkg", served);
  site.files.set(
    "/tessivo/latest.json",
    JSON.stringify({
      version: NEW_VERSION,
      notes: NOTES,
      pub_date: "2026-12-01T09:00:00Z",
      platforms: { [`linux-${os.machine()}`]: { url: site.url("/tessivo/pkg"), signature } },
    }),
  );
}

function start(dev) {
  return startTessivo({
    dev,
    env: {
      ...RENDER_ENV,
      TESSIVO_UPDATER_ENDPOINT: site.url("/tessivo/latest.json"),
      TESSIVO_UPDATER_PUBKEY: key.publicB64,
    },
    prepare: (app) => {
      fs.mkdirSync(app.dataDir, { recursive: true });
      fs.writeFileSync(path.join(app.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
    },
  });
}

async function find(driver, locator, timeoutMs = 8000) {
  const by = typeof locator === "string" ? By.css(locator) : locator;
  return waitFor(async () => (await driver.findElements(by))[0], { timeoutMs, message: String(locator) });
}

const button = (text) => By.xpath(`//button[normalize-space(.)='${text}']`);

async function textOf(driver, css) {
  return (await find(driver, css)).getText();
}

const digest = (file) => crypto.createHash("sha256").update(fs.readFileSync(file)).digest("hex");

test("the start-up check's offer waits in the save-location tab; a tampered package, or an old one listed as new, is refused and the program stays", async () => {
  const signature = sign(key, PACKAGE);
  publish(PACKAGE.replace("restarted", "tampered!"), signature);
  const before = digest(program);
  const app = await start(false);
  try {
    const { driver } = app;
    // Outside development mode the check runs by itself some seconds after start.
    await waitFor(() => site.count("/tessivo/latest.json") === 1, { timeoutMs: 20_000, message: "the start-up check" });
    await new Promise((r) => setTimeout(r, 500));
    await openUpdateSection(driver);
    assert.equal(await textOf(driver, ".tvo-upd-offer-title"), `✨ 新しいバージョン ${NEW_VERSION} があります`);
    assert.equal(await textOf(driver, ".tvo-upd-notes"), NOTES);
    assert.equal(await textOf(driver, ".tvo-upd-current b"), "0.2.1");
    assert.equal(site.count("/tessivo/latest.json"), 1, "opening the tab checks nothing");

    await (await find(driver, button("後で"))).click();
    await (await find(driver, button("アップデートを確認"))).click();
    await find(driver, ".tvo-upd-offer-title");
    assert.equal(site.count("/tessivo/latest.json"), 2);

    await (await find(driver, button("ダウンロード + 再起動"))).click();
    const alert = await find(driver, ".tvo-upd-bad", 15_000);
    assert.equal(await alert.getText(), "⚠ 確認に失敗: The signature verification failed");
    assert.equal(site.count("/tessivo/pkg"), 1);
    assert.equal(digest(program), before, "the program file is untouched");

    // A validly signed package of an older release, listed in the manifest as the new one.
    publish(PACKAGE, sign(key, PACKAGE, "0.1.0"));
    await (await find(driver, button("アップデートを確認"))).click();
    await find(driver, ".tvo-upd-offer-title");
    await (await find(driver, button("ダウンロード + 再起動"))).click();
    assert.equal(await (await find(driver, ".tvo-upd-bad", 15_000)).getText(), `⚠ 確認に失敗: the signed version 0.1.0 is not the release's version ${NEW_VERSION}`);
    assert.equal(site.count("/tessivo/pkg"), 2);
    assert.deepEqual([...site.agents], ["Tessivo-updater"], "every request names the program");
    assert.equal(digest(program), before, "the program file is untouched");
    assert.deepEqual(fs.readdirSync(path.dirname(program)), ["Tessivo"], "nothing is left beside the program");
    await find(driver, button("アップデートを確認"));
  } finally {
    await app.stop();
  }
});

test("a correctly signed newer package replaces the program, which then starts in its place", async () => {
  fs.copyFileSync(builtBinary, program);
  publish(PACKAGE, sign(key, PACKAGE));
  const checksBefore = site.count("/tessivo/latest.json");
  const app = await start(true);
  try {
    const { driver } = app;
    await openUpdateSection(driver);
    assert.equal(site.count("/tessivo/latest.json"), checksBefore, "development mode skips the start-up check");
    await (await find(driver, button("アップデートを確認"))).click();
    await (await find(driver, button("ダウンロード + 再起動"))).click();
    await waitFor(() => fs.readFileSync(program, "utf8") === PACKAGE, { timeoutMs: 15_000, message: "the installed package" });
    assert.equal(fs.statSync(program).mode & 0o777, 0o755);
    assert.deepEqual(
      fs.readdirSync(path.dirname(program)).filter((f) => f !== "Tessivo" && f !== "restarted"),
      [],
      "no temporary file is left beside the program",
    );
    // The restart runs the new file, not the image that was running.
    const marker = path.join(path.dirname(program), "restarted");
    await waitFor(() => fs.existsSync(marker), { timeoutMs: 15_000, message: "the new program to start" });
    assert.match(fs.readFileSync(marker, "utf8"), /^restarted/);
  } finally {
    await app.stop();
  }
});

test("a second install in the same run replaces the program again", async () => {
  fs.copyFileSync(builtBinary, program);
  const app = await start(true);
  try {
    const { driver } = app;
    await find(driver, ".tvo-hero-kind", 15_000);
    // After the first install the running image's file is gone; the second still finds the program.
    for (const pkg of ["#!/bin/sh\necho first\n", "#!/bin/sh\necho second\n"]) {
      publish(pkg, sign(key, pkg));
      const checked = await invoke(driver, "plugin:updater|check", {});
      assert.ok(checked.ok && checked.value, JSON.stringify(checked));
      const installed = await invoke(driver, "plugin:updater|download_and_install", { rid: checked.value.rid });
      assert.deepEqual(installed, { ok: true, value: null });
      assert.equal(fs.readFileSync(program, "utf8"), pkg);
    }
    assert.deepEqual(fs.readdirSync(path.dirname(program)).filter((f) => f !== "restarted"), ["Tessivo"]);
  } finally {
    await app.stop();
  }
});
