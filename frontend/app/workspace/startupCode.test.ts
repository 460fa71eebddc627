import { beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../model/boards";
import { resetBoardStore } from "../../session/boardStore";
import { resetGraphStore } from "../../graph/graphStore";
import { resetSettingsForTesting } from "../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { writeBoardFile } from "../../vault/boardFile";
import { resetVaultFilesForTesting } from "../../vault/vaultFiles";
import { finishStartupReads } from "./startup";

const canvas = vi.hoisted(() => ({ release: () => {}, calls: 0 }));
vi.mock("./liveCanvasLazy", () => ({
  preloadLiveCanvas: () => {
    canvas.calls++;
    return new Promise<void>((resolve) => (canvas.release = resolve));
  },
}));

let shell: FakeShell;

function board(kind: "board" | "transcript") {
  const text = writeBoardFile({ id: `b-${kind}`, name: kind, kind, createdAt: 1_700_000_000_000 }, emptySnapshot(), 1_700_000_000_000);
  shell.writeText(`${shell.appData}/vault/${kind}.md`, text);
}

beforeEach(() => {
  resetBoardStore();
  resetGraphStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
  canvas.calls = 0;
});

describe("the start-up reads", () => {
  it("hold a graph board back until its canvas code is in", async () => {
    board("board");
    let done = false;
    const found = finishStartupReads().then((f) => ((done = true), f));
    await vi.waitFor(() => expect(canvas.calls).toBeGreaterThan(0));
    // Whatever else the reads wait for has had its turns; the canvas code still has not come.
    for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0));
    expect(done).toBe(false);
    canvas.release();
    expect((await found).activeText).toContain("board");
  });

  it("do not hold other boards", async () => {
    board("transcript");
    expect((await finishStartupReads()).activeText).toContain("transcript");
    expect(canvas.calls).toBe(0);
  });
});
