import { act } from "@testing-library/react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../../model/boards";
import type { BoardSnapshot, GraphNode } from "../../../model/types";
import { resetSettingsForTesting } from "../../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../../test/fakeShell";
import { writeBoardFile } from "../../../vault/boardFile";
import { saveWorkspace } from "../../../vault/vaultFolder";
import { resetVaultFilesForTesting } from "../../../vault/vaultFiles";
import { takeStartupReads } from "../../workspace/startupReads";
import { FIRST_BOARD_LAYER } from "../../../graph/canvas/firstFrame";
import { boardToDraw, drawFirstBoard, FIRST_BOARD_TEMPLATE } from "./restoredBoard";
import { firstBoardMarkup } from "./FirstBoardFrame";
import { resetBoardStore } from "../../../session/boardStore";
import { AppRoot } from "../../AppRoot";

// No local engine to reach in these tests.
const warm = vi.hoisted(() => ({ on: false }));
vi.mock("../../../ai/warmUp", () => ({ warmUpLocalModel: () => Promise.resolve("skipped"), shouldWarmUp: () => warm.on }));

let shell: FakeShell;

let mounted: Root | null = null;

beforeEach(() => {
  resetBoardStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
});

afterEach(() => {
  act(() => mounted?.unmount());
  mounted = null;
  document.body.replaceChildren();
});

const AT = 1_700_000_000_000;
const plain = (id: string, x: number, label = `ノード ${id}`): GraphNode => ({
  id,
  type: "tessivoNode",
  position: { x, y: 0 },
  data: { label, trigger: null },
  measured: { width: 120, height: 40 },
});

function graphBoard(patch: Partial<BoardSnapshot> = {}): BoardSnapshot {
  return {
    ...emptySnapshot(),
    nodes: [plain("a", 0), plain("b", 200)],
    edges: [{ id: "e", source: "a", target: "b", sourceHandle: "bottom", targetHandle: "top", type: "elegant" }],
    boardViewport: { x: 30, y: 45, zoom: 0.5, followMode: false },
    ...patch,
  };
}

function putBoard(id: string, name: string, snapshot: BoardSnapshot, extra: { kind?: string; emoji?: string; updated?: number } = {}) {
  const text = writeBoardFile({ id, name, kind: extra.kind ?? "board", createdAt: AT, emoji: extra.emoji }, snapshot, extra.updated ?? AT);
  shell.writeText(`${shell.appData}/vault/${name}.md`, text);
}

/** What the start-up reads find, and the board they would draw. */
async function readToDraw(onboarded = true) {
  shell.writeText(`${shell.appData}/tessivo.json`, JSON.stringify({ tessivo_onboarding_done: onboarded }));
  const reads = takeStartupReads();
  await reads.settings;
  const folder = await reads.vault;
  const text = "path" in folder && folder.activeText ? await folder.activeText : null;
  return boardToDraw(folder, text);
}

describe("the board drawn at start-up", () => {
  it.each([
    [false, "running"],
    [true, "loading"],
  ])("with the model switch on: %s, its status dot reads %s", async (on, state) => {
    warm.on = on;
    putBoard("b1", "定例", graphBoard());
    saveWorkspace({ openTabIds: ["b1"], activeBoardId: "b1" });
    const board = (await readToDraw())!;
    const template = document.createElement("template");
    template.id = FIRST_BOARD_TEMPLATE;
    template.innerHTML = firstBoardMarkup();
    document.body.append(template);
    expect(drawFirstBoard(board)).not.toBeNull();
    expect(document.querySelector(`#${FIRST_BOARD_LAYER} .tvo-ai-dot`)!.className).toBe(`tvo-ai-dot ${state}`);
    warm.on = false;
  });

  const sticky = { ...plain("s", 400), data: { label: "", trigger: null, isSticker: true } };
  it.each<[string, () => void, boolean]>([
    ["a graph board at its saved place", () => putBoard("b1", "定例", graphBoard()), true],
    ["no saved place (the canvas fits the board)", () => putBoard("b1", "定例", graphBoard({ boardViewport: undefined })), false],
    ["a sticky note on it", () => putBoard("b1", "定例", graphBoard({ nodes: [plain("a", 0), sticky] })), false],
    ["topics on it", () => putBoard("b1", "定例", graphBoard({ topics: [{ id: "t", label: "予算", collapsed: true } as never] })), false],
    ["minutes", () => putBoard("b1", "議事録", { ...graphBoard(), transcript: undefined }, { kind: "transcript" }), false],
    ["a file without its data", () => shell.writeText(`${shell.appData}/vault/壊れた.md`, "---\ntessivo-id: b1\ntessivo-kind: board\ntitle: 壊れた\n---\n\n```tessivo-data\n{\n```\n"), false],
  ])("is drawn for %s", async (_, fill, drawn) => {
    fill();
    expect(!!(await readToDraw())).toBe(drawn);
  });

  it("waits for the first run's dialog", async () => {
    putBoard("b1", "定例", graphBoard());
    expect(await readToDraw(false)).toBeNull();
  });

  it("shows the open tabs, the board's place and its graph from the frame made at build time", async () => {
    putBoard("b1", "定例", graphBoard(), { emoji: "📌", updated: AT + 10 });
    putBoard("b2", "議事録", { ...emptySnapshot() }, { kind: "transcript" });
    saveWorkspace({ openTabIds: ["b2", "b1"], activeBoardId: "b1" });
    const board = (await readToDraw())!;
    expect(board).toMatchObject({ boardId: "b1", tabs: [{ name: "議事録", kind: "transcript", active: false }, { name: "定例", emoji: "📌", active: true }] });

    const template = document.createElement("template");
    template.id = FIRST_BOARD_TEMPLATE;
    template.innerHTML = firstBoardMarkup();
    document.body.append(template);
    expect(drawFirstBoard(board)).not.toBeNull();
    expect(drawFirstBoard(board)).toBeNull();

    const layer = document.getElementById(FIRST_BOARD_LAYER)!;
    expect(layer.dataset.board).toBe("b1");
    const tabs = [...layer.querySelectorAll(".tvo-tab")].map((t) => ({
      name: t.querySelector(".tvo-tab-name")!.textContent,
      active: t.classList.contains("active"),
      emoji: t.querySelector(".tvo-tab-emoji")?.textContent ?? null,
      close: t.querySelector(".tvo-tab-close")!.getAttribute("aria-label"),
    }));
    expect(tabs).toEqual([
      { name: "議事録", active: false, emoji: null, close: "議事録 を閉じる" },
      { name: "定例", active: true, emoji: "📌", close: "定例 を閉じる" },
    ]);
    expect(layer.querySelector<HTMLElement>(".react-flow__viewport")!.style.transform).toBe("translate(30px, 45px) scale(0.5)");
    const dots = layer.querySelector("pattern")!;
    expect(["x", "y", "width", "patternTransform"].map((a) => dots.getAttribute(a))).toEqual(["8", "1", "11", "translate(-5.5,-5.5)"]);
    expect([...layer.querySelectorAll(".react-flow__node .tvo-node-label")].map((l) => l.textContent)).toEqual(["ノード a", "ノード b"]);
    expect(layer.querySelectorAll(".react-flow__edges path.tvo-tentacle-edge")).toHaveLength(1);
  });

  it("holds a press on it until the root is up, then makes it on the root's own view", async () => {
    putBoard("b1", "定例", graphBoard());
    saveWorkspace({ openTabIds: ["b1"], activeBoardId: "b1" });
    const template = document.createElement("template");
    template.id = FIRST_BOARD_TEMPLATE;
    template.innerHTML = firstBoardMarkup();
    document.body.append(template);
    const root = document.createElement("div");
    document.body.prepend(root);
    const drawn = drawFirstBoard((await readToDraw())!)!;
    const layer = document.getElementById(FIRST_BOARD_LAYER)!;
    expect(getComputedStyle(layer).pointerEvents).not.toBe("none");
    // The home button's icon, pressed while the application's code still loads.
    layer.querySelector(".tvo-home-btn svg")!.dispatchEvent(new MouseEvent("click", { bubbles: true }));

    await act(async () => {
      mounted = createRoot(root);
      mounted.render(<AppRoot pressed={() => drawn.release()} />);
    });

    // The root is up once the live canvas has loaded.
    await vi.waitFor(() => expect(root.querySelector(".tvo-home")).not.toBeNull(), { timeout: 15_000 });
    expect(root.querySelector(".tvo-home-btn")!.getAttribute("aria-pressed")).toBe("true");
    expect(document.getElementById(FIRST_BOARD_LAYER)).toBeNull();
  }, 20_000);
});
