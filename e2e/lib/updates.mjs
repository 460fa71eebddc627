// A release site on loopback for the update flow, and the way to the settings' update section.
import http from "node:http";
import { By } from "selenium-webdriver";
import { waitFor } from "./tessivo.mjs";

/** A static release site: `files` by path, every request counted with the agent that made it. */
export async function startReleaseSite() {
  const files = new Map();
  const requests = [];
  const agents = new Set();
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    agents.add(req.headers["user-agent"]);
    const body = files.get(req.url);
    if (body === undefined) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Length": Buffer.byteLength(body) }).end(body);
  });
  server.listen(0, "127.0.0.1");
  await new Promise((resolve) => server.once("listening", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    files,
    requests,
    agents,
    url: (p) => base + p,
    count: (p) => requests.filter((r) => r === p).length,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

async function find(driver, locator, timeoutMs = 8000) {
  const by = typeof locator === "string" ? By.css(locator) : locator;
  return waitFor(async () => (await driver.findElements(by))[0], { timeoutMs, message: String(locator) });
}

/** Opens the settings dialog's save-location tab; returns its update section. */
export async function openUpdateSection(driver) {
  await find(driver, ".tvo-hero-kind", 15_000); // the home view is up
  const tab = By.xpath("//button[@role='tab'][contains(., '保存先')]");
  // On a loaded machine the dialog's code may take a while; press the gear again only while no
  // dialog has come, so one lost press cannot fail the test.
  let pressedAt = 0;
  await waitFor(
    async () => {
      if ((await driver.findElements(tab)).length) return true;
      const open = (await driver.findElements(By.css("[role='dialog']"))).length > 0;
      if (!open && Date.now() - pressedAt > 3000) {
        pressedAt = Date.now();
        await (await find(driver, "button[aria-label='設定']")).click();
      }
      return false;
    },
    { timeoutMs: 30_000, intervalMs: 200, message: "the settings dialog's save-location tab" },
  );
  await clickFresh(driver, tab);
  return find(driver, "section[aria-label='アップデート']", 15_000);
}

/** Clicks what `locator` finds, finding it again when the view drew it anew in between (the
 *  start-up check's outcome redraws the update section). */
export async function clickFresh(driver, locator, timeoutMs = 15_000) {
  await waitFor(
    async () => {
      const [el] = await driver.findElements(locator);
      if (!el) return false;
      try {
        await el.click();
        return true;
      } catch (e) {
        if (e?.name === "StaleElementReferenceError") return false;
        throw e;
      }
    },
    { timeoutMs, message: `a click on ${locator}` },
  );
}
