// The program users run ignores the test overrides of the update address and key: started with
// them set, it asks the configured address, never the loopback site they name. In a network
// namespace of its own, so the configured address leads nowhere.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { insideOwnNetwork, testInOwnNetwork } from "../lib/netns.mjs";
import { RENDER_ENV } from "../lib/screens.mjs";
import { startTessivo, tessivoBinary, waitFor, waitForBridge } from "../lib/tessivo.mjs";
import { clickFresh, openUpdateSection, startReleaseSite } from "../lib/updates.mjs";

testInOwnNetwork(import.meta.url, "the shipped program ignores the update overrides, in a private network namespace");

if (insideOwnNetwork) {
  let site;
  before(async () => {
    site = await startReleaseSite();
    site.files.set("/tessivo/latest.json", JSON.stringify({ version: "9.0.0", platforms: {} }));
  });
  after(() => site.close());

  test("a shipped build started with the update override variables set asks the configured address", async () => {
    const app = await startTessivo({
      binary: tessivoBinary,
      env: {
        ...RENDER_ENV,
        TESSIVO_UPDATER_ENDPOINT: site.url("/tessivo/latest.json"),
        TESSIVO_UPDATER_PUBKEY: Buffer.from("untrusted comment: test\nRWQ\n").toString("base64"),
      },
      prepare: (a) => {
        fs.mkdirSync(a.dataDir, { recursive: true });
        fs.writeFileSync(path.join(a.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
      },
    });
    try {
      const { driver } = app;
      await waitForBridge(driver, 30_000);
      await openUpdateSection(driver);
      await clickFresh(driver, By.xpath("//button[normalize-space(.)='アップデートを確認']"));
      const failed = await waitFor(async () => (await driver.findElements(By.css(".tvo-upd-bad")))[0], {
        // The updater's own time limits decide when an unreachable site counts as failed.
        timeoutMs: 120_000,
        message: "the check's failure",
      });
      // The configured site is out of reach here: the check fails, and the loopback site heard nothing.
      assert.equal(await failed.getText(), "⚠ 確認に失敗: Could not fetch a valid release JSON from the remote");
      assert.deepEqual(site.requests, []);
    } finally {
      await app.stop();
    }
  });
}
