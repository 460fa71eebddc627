// A graph board restored at start-up: drawn whole, in its place, in the first frame that shows
// it (by the page's entry, before the canvas has loaded), with the entrance bursts of the nodes in
// view flying once the canvas has taken its place (and none for the nodes out of view); with the
// model switch off its engine status dot reads running from that first frame on.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { boardFileText, graphState } from "../bench/boardFiles.mjs";
import { dropKeptState, keepState, restoreState } from "../lib/restart.mjs";
import { ink, screenshot, RENDER_ENV } from "../lib/screens.mjs";
import { sleep, startTessivo, tessivoBinary, waitFor, withSettings } from "../lib/tessivo.mjs";

const NODES = 12;
// Five columns 240 apart at zoom 0.8 from x = 600: the first two columns lie in view, the rest
// beyond the canvas's right edge. Triggers go by column: none, anchor, branch, contrast, summary.
const VIEWPORT = { x: 600, y: 90, zoom: 0.8, followMode: false };

function fillVault(app) {
  withSettings()(app);
  const vault = path.join(app.dataDir, "vault");
  fs.mkdirSync(vault, { recursive: true });
  const at = Date.UTC(2026, 0, 5, 9);
  const text = boardFileText({ id: `board-${at}-start`, title: "定例", createdAt: at, updatedAt: at, state: graphState(NODES, 0), viewport: VIEWPORT });
  fs.writeFileSync(path.join(vault, "定例.md"), text);
}

// In a page script: calls `then` once the first node element appears; a node there already means
// the probe came too late.
const onFirstNode = (then) => `
  if (document.querySelector(".react-flow__node")) done({ late: true });
  else {
    const mo = new MutationObserver(() => { if (document.querySelector(".react-flow__node")) { mo.disconnect(); ${then}(); } });
    mo.observe(document.documentElement, { childList: true, subtree: true });
  }`;

// What the page holds at the start of the frame after the one in which the first node element
// appeared: what that frame painted. Then, 300 ms on, where the first burst's particles are.
const FIRST_FRAME = `
  const done = arguments[arguments.length - 1];
  const read = () => {
    const nodes = [...document.querySelectorAll(".react-flow__node")];
    return {
      nodes: nodes.length,
      shown: nodes.filter((n) => getComputedStyle(n).visibility === "visible").length,
      edges: [...document.querySelectorAll(".react-flow__edge path.tvo-tentacle-edge")].filter((p) => (p.getAttribute("d") || "").startsWith("M")).length,
      viewport: document.querySelector(".react-flow__viewport")?.style.transform ?? "",
      particles: document.querySelectorAll(".tvo-burst-particle").length,
      drawnFirst: !!document.getElementById("tvo-first-board-layer"),
    };
  };
  const canvasUp = (then) => (document.getElementById("tvo-first-board-layer") ? requestAnimationFrame(() => canvasUp(then)) : then());
  const flightOf = () => [...document.querySelectorAll(".tvo-burst-particle")].slice(0, 3).map((p) => getComputedStyle(p).translate);
  const still = (t) => /^(none|0px 0px|0px)$/.test(t);
  // A busy machine starts the flights late: look again for up to 1.5 s until every one has moved.
  const flight = (then, tries = 15, last = []) => {
    const now = flightOf();
    if (now.length === 0 && last.length > 0) return then(last);
    if ((now.length > 0 && !now.some(still)) || tries === 0) return then(now);
    setTimeout(() => flight(then, tries - 1, now), 100);
  };
  const later = (first) => canvasUp(() => setTimeout(() => {
    const right = document.querySelector(".react-flow").getBoundingClientRect().right;
    const nodes = [...document.querySelectorAll(".react-flow__node")].map((n) => {
      const r = n.getBoundingClientRect();
      const centre = (r.left + r.right) / 2;
      // A burst reaches about 90 px from its node's centre.
      return { inView: centre < right, outOfReach: centre > right + 90, bursting: !!n.querySelector(".tvo-burst"), particles: n.querySelectorAll(".tvo-burst-particle").length };
    });
    flight((flying) => done({ first, flying, nodes }));
  }, 300));
  const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => later(read())));
  ${onFirstNode("frames")}`;

/** Starts the program with `script` probing its first frames. The probe goes in as soon as the
 *  session is up, and the page's entry draws the board early: a start the probe came too late
 *  for is made again. */
async function startProbed(prepare, script) {
  for (let attempt = 1; ; attempt++) {
    // Naming the binary skips the wait for the bridge, so the probe is in place before the board is drawn.
    const app = await startTessivo({ env: RENDER_ENV, prepare, binary: tessivoBinary });
    let r;
    try {
      r = await app.driver.executeAsyncScript(script);
    } catch (e) {
      await app.stop();
      throw e;
    }
    if (!r.late || attempt === 3) return { app, r };
    await app.stop();
  }
}

test("a board restored at start shows its nodes and edges at its saved viewport in its first frame, and its nodes burst", async () => {
  const { app, r } = await startProbed(fillVault, FIRST_FRAME);
  try {
    const { driver } = app;
    assert.ok(!r.late, "the probe was in place before the board was drawn");
    assert.equal(r.first.nodes, NODES);
    assert.equal(r.first.shown, NODES, "every node visible in the first frame");
    assert.equal(r.first.edges, NODES - 1, "every edge drawn in the first frame");
    assert.match(r.first.viewport, /translate\(600px,\s*90px\)\s*scale\(0\.8\)/);
    assert.equal(r.first.particles, 0, "the first frame draws the nodes alone, the bursts follow");
    assert.ok(r.first.drawnFirst, "the page's entry drew the first frame");
    // Particles move away from the node's centre (a flight that never started stays at 0 0).
    assert.ok(r.flying.length > 0, "bursts shown");
    console.log(`particles from 300 ms on: ${r.flying.join(" / ")}`);
    for (const t of r.flying) assert.doesNotMatch(t, /^(none|0px 0px|0px)$/, `particle moved: ${t}`);
    const seen = r.nodes.filter((n) => n.inView && n.bursting);
    const unseen = r.nodes.filter((n) => n.outOfReach);
    assert.ok(seen.length > 0 && unseen.length > 0, `nodes on both sides of the edge: ${JSON.stringify(r.nodes)}`);
    assert.ok(seen.every((n) => n.particles > 0), "a node in view bursts");
    assert.ok(unseen.every((n) => n.particles === 0), "a node out of view plays no burst");

    await driver.sleep(1500);
    const shot = await screenshot(driver, "board-at-start");
    const node = await driver.executeScript(
      "const r = document.querySelector('.react-flow__node').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };",
    );
    assert.ok(ink(shot, node) > 0.02, "the first node's label and border are drawn");
    assert.equal(await driver.executeScript("return document.querySelectorAll('.tvo-burst').length"), 0, "bursts end");
  } finally {
    await app.stop();
  }
});

// Each edge's ends (flow units) in the first frame that shows the board, then once the entrance
// has played and the canvas has measured the handles on screen.
const EDGE_ENDS = `
  const done = arguments[arguments.length - 1];
  const ends = () => [...document.querySelectorAll(".react-flow__edge")].map((g) => {
    const nums = (g.querySelector("path.tvo-tentacle-edge")?.getAttribute("d") ?? "").match(/-?[\\d.]+/g)?.map(Number) ?? [];
    return { id: g.getAttribute("data-id"), ends: nums.length ? [...nums.slice(0, 2), ...nums.slice(-2)] : [] };
  });
  const frame = () => requestAnimationFrame(() => {
    const first = ends();
    setTimeout(() => done({ first, settled: ends() }), 2500);
  });
  ${onFirstNode("frame")}`;

test("a board the app saved opens with its edges in the first frame, where the canvas's own measuring puts them", async () => {
  let keep = null;
  const first = await startTessivo({ env: RENDER_ENV, prepare: fillVault });
  try {
    // The canvas measures the nodes, and the board is saved with their sizes.
    const file = path.join(first.dataDir, "vault", "定例.md");
    await waitFor(() => fs.readFileSync(file, "utf8").includes('"measured"'), { timeoutMs: 15_000, message: "the sizes saved" });
    await sleep(500);
    keep = keepState(first);
  } finally {
    await first.stop();
  }
  const { app, r } = await startProbed(restoreState(keep), EDGE_ENDS);
  try {
    assert.ok(!r.late, "the probe was in place before the board was drawn");
    assert.equal(r.first.length, NODES - 1, "every edge in the first frame");
    const settled = new Map(r.settled.map((e) => [e.id, e.ends]));
    for (const e of r.first) {
      const later = settled.get(e.id);
      assert.equal(e.ends.length, 4, `${e.id} drawn in the first frame`);
      const off = Math.max(...e.ends.map((v, i) => Math.abs(v - later[i])));
      assert.ok(off < 1, `${e.id} ends where it settles: ${e.ends} then ${later}`);
    }
  } finally {
    await app.stop();
    dropKeptState(keep);
  }
});

// Every state the engine's status dots read from before the first one is drawn until the canvas
// has taken the drawn board's place, each change once; a dot there already means the probe came
// too late.
const DOT_STATES = `
  const done = arguments[arguments.length - 1];
  const dots = () => [...document.querySelectorAll(".tvo-ai-dot")];
  if (dots().length > 0) done({ late: true });
  else {
    const states = [];
    const read = () => {
      const now = dots().map((d) => ["loading", "running", "unreachable"].find((s) => d.classList.contains(s)) ?? d.className).join(" ");
      if (now && states.at(-1) !== now) states.push(now);
    };
    const mo = new MutationObserver(read);
    mo.observe(document.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ["class"] });
    // The application's own tab bar shows the dot once the drawn board has gone; two frames on, it has painted.
    const taken = () => !document.getElementById("tvo-first-board-layer") && dots().length > 0;
    const end = () => (taken() ? requestAnimationFrame(() => requestAnimationFrame(() => { read(); mo.disconnect(); done({ states }); })) : setTimeout(end, 50));
    end();
  }`;

test("with the model switch off, the engine's status dot reads running from the first frame that shows it, never loading", async () => {
  const { app, r } = await startProbed((a) => {
    fillVault(a);
    withSettings({ tessivo_ai_enabled: false })(a);
  }, DOT_STATES);
  try {
    assert.ok(!r.late, "the probe was in place before the board was drawn");
    assert.ok(r.states.length > 0, "a status dot was drawn");
    console.log(`status dots from the first drawn: ${r.states.join(" → ")}`);
    for (const s of r.states) assert.doesNotMatch(s, /loading/, `the dots read ${JSON.stringify(r.states)}`);
    assert.equal(r.states.at(-1), "running");
    assert.equal(await app.driver.executeScript("return document.querySelector('.tvo-ai-dot').className"), "tvo-ai-dot running");
  } finally {
    await app.stop();
  }
});
