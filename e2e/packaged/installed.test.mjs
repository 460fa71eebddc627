// The program as the Debian package installs it (TESSIVO_BIN=/usr/bin/Tessivo): it starts, finds
// the helper installed beside it, and leaves updating to the system's package manager.
// Run by scripts/test-install.sh after installing the package; not part of e2e/tests/.
import assert from "node:assert/strict";
import fs from "node:fs";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { RENDER_ENV, screenshot } from "../lib/screens.mjs";
import { engineSettled, invoke, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const installedHelper = "/usr/bin/tessivo-llm";

/** The programs running from `exe`. */
function running(exe) {
  return fs.readdirSync("/proc").filter((pid) => {
    try {
      return /^\d+$/.test(pid) && fs.readlinkSync(`/proc/${pid}/exe`) === exe;
    } catch {
      return false;
    }
  });
}

async function find(driver, by, timeoutMs = 8000) {
  return waitFor(async () => (await driver.findElements(by))[0], { timeoutMs, message: String(by) });
}

test("the installed program starts, talks to the installed helper and says updates come from the package manager", { timeout: 90_000 }, async () => {
  assert.equal(tessivoBinary, "/usr/bin/Tessivo");
  const env = { ...RENDER_ENV };
  delete process.env.TESSIVO_LLM_BIN;
  const app = await startTessivo({ prepare: withSettings(), env });
  try {
    const { driver } = app;
    const availability = await invoke(driver, "apple_llm_availability", {});
    assert.deepEqual(availability, { ok: true, value: { available: false, reason: "unavailable: deviceNotEligible" } });
    assert.ok(running(installedHelper).length > 0, `${installedHelper} runs`);

    assert.deepEqual(await invoke(driver, "plugin:updater|check", {}), {
      ok: false,
      error: "Updates for this installation come from the system's package manager",
    });
    await find(driver, By.css(".tvo-hero-kind"), 15_000);
    await engineSettled(driver);
    await (await find(driver, By.css("button[aria-label='設定']"))).click();
    await (await find(driver, By.xpath("//button[@role='tab'][contains(., '保存先')]"))).click();
    const section = await find(driver, By.css("section[aria-label='アップデート']"));
    await waitFor(async () => /パッケージマネージャー/.test(await section.getText()), { timeoutMs: 15_000, message: "the update section" });
    const text = await section.getText();
    assert.match(text, /このインストールはシステムのパッケージマネージャーで更新されます/);
    assert.match(text, /現在のバージョン: 0\.2\.1/);
    assert.doesNotMatch(text, /アップデートを確認|確認に失敗/);
    await screenshot(driver, "installed-update-section");
  } finally {
    await app.stop();
  }
});
