// The celestial board on the real binary in development mode: replayed statements grow
// moons, stardust and a sun that the view draws; after a restart the board file holds them
// and the view draws them again.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { evalAsync, sleep, startTessivo, waitFor } from "../lib/tessivo.mjs";
import { RENDER_ENV, ink, screenshot } from "../lib/screens.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";

// The first two statements share "火星探査": their moons become a planet, the system's sun.
const MEETING = [
  { t0Ms: 0, text: "火星探査の計画を来年までに進めたいです" },
  { t0Ms: 500, text: "火星探査の予算はまだ足りていません" },
  { t0Ms: 1000, text: "社員旅行の行き先は沖縄にしましょう" },
];

function prepareSettings(app) {
  fs.mkdirSync(app.dataDir, { recursive: true });
  fs.writeFileSync(
    path.join(app.dataDir, "tessivo.json"),
    JSON.stringify({ tessivo_onboarding_done: true, tessivo_ai_enabled: false, tessivo_celestial_tutorialdone: true }),
  );
}

const vaultOf = (app) => path.join(app.dataDir, "vault");
function boardFile(app) {
  const dir = vaultOf(app);
  if (!fs.existsSync(dir)) return null;
  const name = fs.readdirSync(dir).find((n) => n.endsWith(".md"));
  return name ? fs.readFileSync(path.join(dir, name), "utf8") : null;
}
function celestialData(app) {
  const text = boardFile(app);
  const m = text?.match(/```tessivo-data\n([\s\S]*?)\n```/);
  return m ? JSON.parse(m[1]).celestial ?? null : null;
}

/** Creates a celestial board from the home view's kinds. */
async function newCelestialBoard(driver) {
  const kind = await waitFor(
    async () => {
      for (const b of await driver.findElements(By.css(".tvo-hero-kind"))) if ((await b.getText()).includes("天体")) return b;
      return null;
    },
    { timeoutMs: 10000, message: "celestial kind on the home view" },
  );
  await kind.click();
}

const bodyLabels = (driver) =>
  driver.executeScript("return [...document.querySelectorAll('.tvo-cel-body')].map((e) => e.textContent)");

// Each planet or sun element with whether it shows inside the view.
const drawnBodies = (driver) =>
  driver.executeScript(`
    const view = document.querySelector(".tvo-celestial");
    if (!view) return null;
    const v = view.getBoundingClientRect();
    return [...view.querySelectorAll(".tvo-cel-body")].map((e) => {
      const r = e.getBoundingClientRect();
      const shown = getComputedStyle(e).display !== "none" && Number(getComputedStyle(e).opacity) > 0;
      return {
        type: e.classList.contains("sun") ? "sun" : "planet",
        label: e.textContent,
        finite: [r.left, r.top, r.width, r.height].every(Number.isFinite) && !/NaN/.test(e.style.transform + e.style.width),
        inView: shown && r.width > 0 && r.right > v.left && r.left < v.right && r.bottom > v.top && r.top < v.bottom,
        rect: [r.left, r.top, r.width, r.height].map(Math.round),
      };
    });
  `);

test("a celestial board fed by replayed statements grows bodies; after a restart its file holds them and the view draws them", async () => {
  let app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: prepareSettings });
  let keep;
  let saved;
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1280, height: 800 });
    await newCelestialBoard(driver);
    await waitFor(async () => (await driver.findElements(By.css(".tvo-celestial")))[0], { message: "celestial view" });
    assert.equal((await driver.findElements(By.css(".tvo-cel-tutorial"))).length, 0);
    assert.match(await (await driver.findElement(By.css(".tvo-cel-empty"))).getText(), /録音を始めると、会話が軌道になります/);
    await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
    await driver.manage().setTimeouts({ script: 60000 });
    const replay = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(MEETING)}); }`);
    assert.equal(replay.ok, true, replay.error);

    // The sun is named after the first moon when the model is off.
    await waitFor(async () => (await bodyLabels(driver)).includes("火星探査の計画を来…"), { timeoutMs: 10000, message: "the sun drawn" });
    assert.equal((await driver.findElements(By.css(".tvo-cel-empty"))).length, 0);

    saved = await waitFor(
      () => {
        const c = celestialData(app);
        return c && c.bodies.some((b) => b.type === "sun") && c.bodies.some((b) => b.type === "moon") ? c : null;
      },
      { timeoutMs: 8000, message: "board file with the universe" },
    );
    assert.match(boardFile(app), /^---\ntessivo-kind: celestial\n/);
    assert.match(boardFile(app), /<!-- 天体モードボード -->/);
    assert.equal(saved.solarSystems.length, 2);
    const sun = saved.bodies.find((b) => b.type === "sun");
    assert.equal(sun.label, "火星探査の計画を来…");
    assert.equal(saved.solarSystems[0].sunId, sun.id);
    assert.deepEqual(
      saved.bodies.filter((b) => b.type === "moon").map((b) => b.label),
      ["社員旅行の行き先は…"],
    );
    for (const b of saved.bodies) for (const v of [b.x, b.y, b.vx, b.vy]) assert.equal(typeof v, "number");
    assert.ok(saved.bodies.filter((b) => b.type === "stardust").every((d) => d.parentId));
    assert.equal(typeof saved.camera.zoom, "number");

    await sleep(1000);
    await driver.quit();
    await sleep(1500);
    keep = keepState(app);
  } finally {
    await app.stop();
  }

  app = await startTessivo({ dev: true, env: RENDER_ENV, prepare: restoreState(keep) });
  try {
    const { driver } = app;
    await waitFor(() => driver.executeScript("return !!document.querySelector('.tvo-main')"), { timeoutMs: 15000, message: "started again" });

    // The board comes back as the active tab and its universe is drawn: the sun shows inside the view.
    const sun = saved.bodies.find((b) => b.type === "sun");
    const drawn = await waitFor(
      async () => {
        const seen = await drawnBodies(driver);
        return seen && seen.some((b) => b.type === "sun" && b.label === sun.label && b.inView) ? seen : null;
      },
      {
        timeoutMs: 10000,
        message: "the restored sun drawn",
      },
    ).catch(async (e) => {
      const notice = await driver.executeScript("return document.querySelector('.tvo-notice')?.textContent ?? ''");
      throw new Error(`${e.message}; drawn ${JSON.stringify(await drawnBodies(driver))}; notice "${notice}"`);
    });
    assert.ok(drawn.every((b) => b.finite), JSON.stringify(drawn));
    assert.equal((await driver.findElements(By.css(".tvo-cel-empty"))).length, 0);

    // Saved again from the running board, the file still holds the same universe.
    await sleep(2000);
    const after = celestialData(app);
    assert.deepEqual(
      after.bodies.map((b) => [b.id, b.type, b.label]),
      saved.bodies.map((b) => [b.id, b.type, b.label]),
    );
    assert.deepEqual(
      after.solarSystems.map((s) => s.id),
      saved.solarSystems.map((s) => s.id),
    );
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});

// Six statements in three topics, enough for log cards that would scroll the panel's list.
const SIX = [
  ...MEETING,
  { t0Ms: 1500, text: "社員旅行の予算は一人三万円までです" },
  { t0Ms: 2000, text: "新製品の発表会は来月の十日に決まりました" },
  { t0Ms: 2500, text: "新製品の価格はまだ検討中です" },
];

// Where the view, its ancestors and everything in it lie, and what the page shows over the
// closed or open log panel's place.
const frameFacts = (driver) =>
  driver.executeScript(`
    const view = document.querySelector(".tvo-celestial");
    const v = view.getBoundingClientRect();
    const scrolled = [];
    for (let e = view; e; e = e.parentElement) if (e.scrollLeft || e.scrollTop) scrolled.push(e.className || e.tagName);
    for (const e of view.querySelectorAll("*")) {
      if (e.closest(".tvo-cel-log-list")) continue;
      if (e.scrollLeft || e.scrollTop) scrolled.push(e.className || e.tagName);
    }
    const page = document.scrollingElement;
    if (page.scrollLeft || page.scrollTop) scrolled.push("page");
    const rect = (e) => { const r = e.getBoundingClientRect(); return { left: r.left - v.left, top: r.top - v.top, right: r.right - v.left, bottom: r.bottom - v.top }; };
    const map = view.querySelector(".tvo-cel-minimap");
    const tab = view.querySelector(".tvo-cel-log-tab");
    const t = tab.getBoundingClientRect();
    // Points of the panel's open place that the tab does not cover.
    const points = [[v.right - 110, v.top + 80], [v.right - 30, v.top + 80], [v.right - 110, v.bottom - 80], [v.right - 200, (v.top + v.bottom) / 2]];
    const over = points.map(([x, y]) => {
      const e = document.elementFromPoint(x, y);
      return e?.closest(".tvo-cel-log") ? "log" : e?.closest(".tvo-celestial") ? "universe" : e?.className ?? null;
    });
    return {
      view: { left: v.left, width: v.width, height: v.height, scrollWidth: view.scrollWidth, clientWidth: view.clientWidth },
      scrolled,
      canvases: [...view.querySelectorAll("canvas")].filter((c) => c !== map).map((c) => rect(c).left),
      minimap: rect(map),
      tab: { text: tab.textContent, right: t.right - v.left },
      over,
      panel: rect(view.querySelector(".tvo-cel-log-panel")),
      cards: [...view.querySelectorAll(".tvo-cel-log-text")].map((e) => e.textContent),
    };
  `);

test("a celestial board at 1400x900 after the tutorial and six statements stays in its frame; the log panel opens over it and closes out of sight", async () => {
  const app = await startTessivo({
    dev: true,
    env: RENDER_ENV,
    prepare: (a) => {
      prepareSettings(a);
      const file = path.join(a.dataDir, "tessivo.json");
      fs.writeFileSync(file, JSON.stringify({ ...JSON.parse(fs.readFileSync(file, "utf8")), tessivo_celestial_tutorialdone: false }));
    },
  });
  try {
    const { driver } = app;
    await driver.manage().window().setRect({ width: 1400, height: 900 });
    await waitFor(() => driver.executeScript("return window.innerWidth === 1400 && window.innerHeight === 900"), { message: "a 1400x900 window" });
    await newCelestialBoard(driver);
    const explore = await waitFor(
      async () => {
        for (const b of await driver.findElements(By.css(".tvo-cel-tutorial button"))) if ((await b.getText()).includes("宇宙を探索する")) return b;
        return null;
      },
      { message: "the tutorial" },
    );
    await explore.click();
    await waitFor(async () => (await driver.findElements(By.css(".tvo-cel-tutorial"))).length === 0, { message: "tutorial closed" });
    await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
    await driver.manage().setTimeouts({ script: 60000 });
    const replay = await evalAsync(driver, `async () => { await window.__TESSIVO_TEST__.replaySegments(${JSON.stringify(SIX)}); }`);
    assert.equal(replay.ok, true, replay.error);
    await waitFor(async () => (await frameFacts(driver)).cards.length === SIX.length, { timeoutMs: 10000, message: "six log cards" });
    // The panel's list has had its chance to scroll to the newest card (smoothly).
    await sleep(1000);

    const closed = await frameFacts(driver);
    assert.deepEqual(closed.scrolled, [], "nothing scrolled");
    assert.ok(closed.canvases.length >= 2 && closed.canvases.every((left) => Math.abs(left) < 0.5), JSON.stringify(closed.canvases));
    assert.ok(Math.abs(closed.minimap.left - 12) < 0.5, JSON.stringify(closed.minimap));
    assert.ok(closed.minimap.right <= closed.view.width && closed.minimap.top >= 0 && closed.minimap.bottom <= closed.view.height);
    assert.match(closed.tab.text, /◀ ログ/);
    assert.ok(Math.abs(closed.tab.right - closed.view.width) < 1, "the tab at the right edge");
    assert.deepEqual(closed.over, ["universe", "universe", "universe", "universe"]);
    const shotClosed = await screenshot(driver, "celestial-frame-closed");

    await driver.findElement(By.css(".tvo-cel-log-tab")).click();
    const open = await waitFor(
      async () => {
        const f = await frameFacts(driver);
        return Math.abs(f.panel.right - f.view.width) < 0.5 ? f : null;
      },
      { message: "the panel slid in" },
    );
    assert.match(open.tab.text, /▶ ログ/);
    assert.deepEqual(open.over, ["log", "log", "log", "log"]);
    assert.deepEqual(open.cards, SIX.map((s) => s.text));
    assert.deepEqual(open.scrolled, []);
    const shotOpen = await screenshot(driver, "celestial-frame-open");
    // The panel's place shows the cards' text when open and only the sky when closed.
    const place = { x: shotOpen.width - 215, y: 60, width: 200, height: 400 };
    assert.ok(ink(shotOpen, place) > 4 * ink(shotClosed, place) + 0.005, `ink open ${ink(shotOpen, place)}, closed ${ink(shotClosed, place)}`);

    await driver.findElement(By.css(".tvo-cel-log-tab")).click();
    const again = await waitFor(
      async () => {
        const f = await frameFacts(driver);
        return f.panel.left >= f.view.width - 0.5 ? f : null;
      },
      { message: "the panel slid out" },
    );
    assert.deepEqual(again.over, ["universe", "universe", "universe", "universe"]);
    assert.deepEqual(again.scrolled, []);
    await screenshot(driver, "celestial-frame-closed-again");
  } finally {
    await app.stop();
  }
});
