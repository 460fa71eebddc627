// Board files in a test's vault and what the real window shows of them: a graph board file,
// a vault prepared with it open, nodes added as a user does, and a drawn notice.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { By } from "selenium-webdriver";
import { screenshot, ink } from "./screens.mjs";
import { sleep, waitFor } from "./tessivo.mjs";

/** The front matter of a board file, as its lines. */
export const boardFrontMatter = (id, title, kind = "board") => [
  "---",
  `tessivo-kind: ${kind}`,
  `tessivo-id: ${id}`,
  `title: ${title}`,
  "created: 2026-01-01T00:00:00.000Z",
  "updated: 2026-01-02T00:00:00.000Z",
  "---",
];

/** A graph board's file with one node per label. */
export function graphBoardText(id, title, labels) {
  const nodes = labels.map((label, i) => ({ id: `n${i}`, type: "custom", position: { x: 0, y: i * 120 }, data: { label, trigger: null } }));
  return [
    ...boardFrontMatter(id, title),
    "",
    "```mermaid",
    "graph TD",
    ...nodes.map((n) => `  ${n.id}["⬜ ${n.data.label}"]`),
    "```",
    "",
    "```tessivo-data",
    JSON.stringify({ nodes, edges: [], entries: [], logIdToNodeId: {}, rawSegments: [], hasStartedRecording: false }),
    "```",
    "",
  ].join("\n");
}

/** A vault holding `files` ({name: text}), the board `activeId` opened at start-up (an index of the older layout names it active). */
export function fillVault(vault, files, activeId) {
  return (app) => {
    fs.mkdirSync(app.dataDir, { recursive: true });
    fs.writeFileSync(path.join(app.dataDir, "tessivo.json"), JSON.stringify({ tessivo_onboarding_done: true }));
    fs.mkdirSync(vault(app), { recursive: true });
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(vault(app), name), text);
    fs.writeFileSync(path.join(vault(app), "index.json"), JSON.stringify({ openTabIds: [activeId], activeBoardId: activeId }));
  };
}

export const nodeCount = async (driver) => (await driver.findElements(By.css(".react-flow__node"))).length;

export async function waitForCanvas(driver, nodes) {
  await waitFor(async () => (await nodeCount(driver)) >= nodes, { timeoutMs: 20_000, message: "the board on the canvas" });
}

/** Adds a node with N (pressed again until one more shows: under load a key can come first). */
export async function addNode(driver) {
  const before = await nodeCount(driver);
  await waitFor(
    async () => {
      await driver.executeScript("document.activeElement && document.activeElement.blur && document.activeElement.blur()");
      await driver.actions().sendKeys("n").perform();
      await sleep(300);
      return (await nodeCount(driver)) > before;
    },
    { timeoutMs: 15_000, message: "a node added with N" },
  );
  return Date.now();
}

/** The number of nodes in a board file's data block. */
export const nodesInFile = (file) => {
  const text = fs.readFileSync(file, "utf8");
  const json = text.slice(text.indexOf("```tessivo-data\n") + 16, text.indexOf("\n```", text.indexOf("```tessivo-data\n")));
  return JSON.parse(json).nodes.length;
};

/** A screenshot, and what it shows of `css`: the element inside the window, its text drawn. */
export async function drawn(driver, css, name) {
  const box = await driver.findElement(By.css(css)).getRect();
  // Its entrance may still run under load: shot again until the text is in.
  let shot = null;
  for (let i = 0; i < 10 && !(shot && ink(shot, box) > 0.02); i++) {
    await sleep(300);
    shot = await screenshot(driver, name);
  }
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  assert.ok(cx > 0 && cx < shot.width && cy > 0 && cy < shot.height, `${css} lies in the window`);
  const hit = await driver.executeScript(`return !!document.querySelector(${JSON.stringify(css)})?.contains(document.elementFromPoint(${cx}, ${cy}))`);
  assert.ok(hit, `${css} is on top at its centre`);
  assert.ok(ink(shot, box) > 0.02, `${css} shows its text`);
}
