// The meeting map as the user sees it: what the canvas frames, whether its labels read (10 px or
// more on screen) and whether each framed node lies wholly in the canvas with nothing over it.
import assert from "node:assert/strict";
import { By } from "selenium-webdriver";
import fs from "node:fs";
import { decodePng, screenshot } from "./screens.mjs";
import { queueDialogAnswers, sleep, waitFor } from "./tessivo.mjs";

/** The first element matching `css`, once there is one. */
export const find = (driver, css, timeoutMs = 10_000) =>
  waitFor(async () => (await driver.findElements(By.css(css)))[0], { timeoutMs, message: css });

/**
 * What the canvas shows: its zoom, every drawn node but the live one with its box, whether its
 * centre lies in the canvas with the node itself there, its label's size on screen and its
 * topic, and the topic frames' boxes.
 */
export const MAP_VIEW = `
  const canvas = document.querySelector(".tvo-canvas").getBoundingClientRect();
  const m = /scale\\(([\\d.]+)\\)/.exec(document.querySelector(".react-flow__viewport").style.transform);
  const zoom = m ? Number(m[1]) : 1;
  const byId = new Map(window.__TESSIVO_TEST__.getGraphSnapshot().nodes.map((n) => [n.id, n]));
  const nodes = [...document.querySelectorAll(".react-flow__node")].filter((el) => !byId.get(el.dataset.id)?.data.isLive).map((el) => {
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const hit = document.elementFromPoint(x, y);
    const own = hit && hit.closest(".react-flow__node");
    const label = el.querySelector(".tvo-node-label, .tvo-supernode-label") ?? el;
    const n = byId.get(el.dataset.id);
    const superTopic = el.dataset.id.startsWith("super-") ? el.dataset.id.slice(6) : null;
    return { id: el.dataset.id, text: el.textContent.slice(0, 20), topic: n ? n.data.topicId ?? null : superTopic,
      box: { x: r.left, y: r.top, w: r.width, h: r.height },
      whole: r.left >= canvas.left && r.top >= canvas.top && r.right <= canvas.right && r.bottom <= canvas.bottom,
      own: !!own && own.dataset.id === el.dataset.id, px: parseFloat(getComputedStyle(label).fontSize) * zoom };
  });
  const frames = [...document.querySelectorAll(".tvo-topic-frame")].map((f) => {
    const r = f.getBoundingClientRect();
    return { topic: f.dataset.topicId, x: r.left, y: r.top, w: r.width, h: r.height };
  });
  return { zoom, transform: document.querySelector(".react-flow__viewport").style.transform, nodes, frames };`;

/** The latest topic's drawn nodes or supernode (by the time in its id); every node when all are in view. */
export function framedNodes(view) {
  const stamp = (t) => Number(/^topic-(\d+)/.exec(t ?? "")?.[1] ?? -1);
  const latest = view.nodes.reduce((best, n) => (stamp(n.topic) > stamp(best) ? n.topic : best), null);
  const shown = view.nodes.filter((n) => n.whole && n.own);
  // When the whole board is in view, every node is framed.
  if (shown.length === view.nodes.length) return view.nodes;
  return view.nodes.filter((n) => n.topic === latest);
}

/** The framed nodes read (labels of 10 px or more) and lie wholly in the uncovered canvas. */
export async function readableMap(driver, state, { fewest = 3, prefix = "meeting-readable" } = {}) {
  await find(driver, ".tvo-toolbar");
  let view = null;
  let framed = [];
  const ok = await waitFor(
    async () => {
      view = await driver.executeScript(MAP_VIEW);
      framed = framedNodes(view);
      return framed.length >= fewest && framed.every((n) => n.whole && n.own && n.px >= 10);
    },
    { timeoutMs: 5000, message: state },
  ).catch(() => false);
  await screenshot(driver, `${prefix}-${state}`);
  assert.ok(ok, `${state}: at ${view?.transform} the framed nodes are not all readable in view: ${JSON.stringify(framed.filter((n) => !n.whole || !n.own || n.px < 10))} of ${framed.length}`);
  return view;
}


/** The fake engine's answer to an extraction: the nodes of the first reply whose pattern the batch matches. */
export const replyByBatch = (replies) => ({ extraction }) => {
  if (!extraction) return "";
  const hit = replies.find(([re]) => re.test(extraction.batch));
  return JSON.stringify({ nodes: hit ? hit[1] : [] });
};

/** From the home view at 1280x800, a new board with its topic frames shown and the test hook ready. */
export async function openNewBoard(driver) {
  await driver.manage().window().setRect({ width: 1280, height: 800 });
  await find(driver, ".tvo-hero-kind");
  await driver.executeScript('localStorage.setItem("tessivo_show_topic_frames", "1")');
  await (await driver.findElement(By.css(".tvo-hero-kind"))).click();
  await find(driver, ".react-flow__pane");
  await waitFor(() => driver.executeScript("return window.__TESSIVO_TEST_READY__ === true"), { message: "test hook" });
}

/** Waits until analysis rests, between two batches too: idle with the node count unchanged for 1 s. */
export async function waitAnalysis(driver, timeoutMs = 30_000) {
  let last = { count: -1, at: 0 };
  await waitFor(
    async () => {
      const now = await driver.executeScript(
        "const t = window.__TESSIVO_TEST__; return t.isAnalyzing() ? -1 : t.getGraphSnapshot().nodes.filter((n) => !n.data.isLive).length",
      );
      if (now !== last.count) last = { count: now, at: Date.now() };
      return now >= 0 && Date.now() - last.at >= 1000;
    },
    { timeoutMs, message: "analysis" },
  );
}

/** Back to the home view and the board opened again from its tab. */
export async function reopenFromHome(driver) {
  await (await find(driver, ".tvo-home-btn")).click();
  await waitFor(async () => (await driver.findElements(By.css(".react-flow__pane"))).length === 0, { message: "home view" });
  await (await find(driver, ".tvo-tab")).click();
  await find(driver, ".react-flow__pane");
}

/** The drawn nodes but the live one in graph units: their places and unscaled sizes, as the export lays them out. */
export const GRAPH_NODES = `
  const live = new Set(window.__TESSIVO_TEST__.getGraphSnapshot().nodes.filter((n) => n.data.isLive).map((n) => n.id));
  return [...document.querySelectorAll(".react-flow__node")].filter((el) => !live.has(el.dataset.id)).map((el) => {
    const m = /translate\\(([-\\d.]+)px, *([-\\d.]+)px\\)/.exec(el.style.transform);
    return { id: el.dataset.id, x: Number(m[1]), y: Number(m[2]), w: el.offsetWidth, h: el.offsetHeight };
  });`;

/** Exports the board as PNG through the export menu to `file`; the decoded image. */
export async function exportPng(driver, file) {
  await queueDialogAnswers(driver, [file]);
  await (await find(driver, ".tvo-export-btn")).click();
  await (await find(driver, '.tvo-export-menu [role="menuitem"]:last-child')).click();
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 0, { timeoutMs: 15_000, message: "exported PNG" });
  await sleep(300);
  return decodePng(fs.readFileSync(file));
}
