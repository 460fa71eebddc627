import { act } from "@testing-library/react";
import { StrictMode } from "react";
import { hydrateRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptySnapshot } from "../../../model/boards";
import { resetBoardStore, useBoardStore } from "../../../session/boardStore";
import { resetSettingsForTesting } from "../../../settings/settingsStore";
import { installFakeShell, type FakeShell } from "../../../test/fakeShell";
import { writeBoardFile } from "../../../vault/boardFile";
import { resetVaultFilesForTesting } from "../../../vault/vaultFiles";
import { AppRoot } from "../../AppRoot";
import { greeting } from "../../home/relativeTime";
import { finishStartupReads } from "../../workspace/startup";
import { takeStartupReads } from "../../workspace/startupReads";
import { firstHomeMarkup } from "./FirstHome";
import { drawFirstHome, FIRST_HOME_TEMPLATE, hintsEmptyHome, readsLandOnEmptyHome } from "./firstView";

// No local engine to reach in these tests.
vi.mock("../../../ai/warmUp", () => ({ warmUpLocalModel: () => Promise.resolve("skipped"), shouldWarmUp: () => false }));

let shell: FakeShell;
let root: HTMLElement;
let hydrated: Root | null = null;

function putTemplate(markup: string, hint: string | null) {
  const template = document.createElement("template");
  template.id = FIRST_HOME_TEMPLATE;
  template.innerHTML = markup;
  document.body.append(template);
  if (hint === null) delete document.documentElement.dataset.firstHome;
  else document.documentElement.dataset.firstHome = hint;
}

beforeEach(() => {
  resetBoardStore();
  resetVaultFilesForTesting();
  resetSettingsForTesting();
  shell = installFakeShell();
  root = document.createElement("div");
  document.body.append(root);
});

afterEach(() => {
  act(() => hydrated?.unmount());
  hydrated = null;
  document.body.replaceChildren();
  delete document.documentElement.dataset.firstHome;
});

describe("the drawn home view", () => {
  it.each([
    ["the default folder, none stored yet", "/d/vault", null, false, true],
    ["the default folder, stored", "/d/vault", "/d/vault", false, true],
    ["another folder stored", "/d/vault", "/elsewhere", false, false],
    ["old boards to move in", "/d/vault", null, true, false],
    ["no hint from the shell", null, null, false, false],
  ])("is drawn for %s", (_, hint, stored, oldBoards, drawn) => {
    expect(hintsEmptyHome(hint, stored, oldBoards)).toBe(drawn);
  });

  it("is drawn with the hour's greeting, only into an empty root and only with its markup", () => {
    putTemplate(`<div class="tvo-hero-bubble">\u2063hello\u2063<!-- -->。何を話そうか？</div>`, "/d/vault");
    root.append("x");
    expect(drawFirstHome(root)).toBeNull();
    root.replaceChildren();
    expect(drawFirstHome(root)).not.toBeNull();
    expect(root.textContent).toBe(`${greeting(new Date().getHours())}。何を話そうか？`);
    document.getElementById(FIRST_HOME_TEMPLATE)!.remove();
    root.replaceChildren();
    expect(drawFirstHome(root)).toBeNull();
  });

  it.each([
    ["onboarding done, empty vault", true, false, true],
    ["first run's dialog still to show", false, false, false],
    ["a board in the vault", true, true, false],
  ])("is confirmed by what the reads find: %s", async (_, onboarded, withBoard, lands) => {
    shell.writeText(`${shell.appData}/tessivo.json`, JSON.stringify({ tessivo_onboarding_done: onboarded }));
    if (withBoard) shell.writeText(`${shell.appData}/vault/会議.md`, writeBoardFile({ id: "b1", name: "会議", kind: "board", createdAt: 1 }, emptySnapshot(), 1));
    const reads = takeStartupReads();
    await reads.settings;
    expect(readsLandOnEmptyHome(await reads.vault)).toBe(lands);
  });

  it("is taken over by the root as its first render, nothing redrawn, and a click held meanwhile makes its board", async () => {
    shell.writeText(`${shell.appData}/tessivo.json`, JSON.stringify({ tessivo_onboarding_done: true }));
    putTemplate(await firstHomeMarkup(), `${shell.appData}/vault`);
    const drawnHome = drawFirstHome(root)!;
    expect(drawnHome).not.toBeNull();
    // Pressed before the application has loaded.
    root.querySelector<HTMLButtonElement>(".tvo-hero-kind")!.click();
    const drawn = root.querySelector(".tvo-app");
    const tako = root.querySelector(".tako-body");
    expect(tako).not.toBeNull();
    const found = await finishStartupReads();
    expect(readsLandOnEmptyHome(found.folder)).toBe(true);

    const mismatch = vi.fn();
    await act(async () => {
      hydrated = hydrateRoot(
        root,
        <StrictMode>
          <AppRoot found={found} />
        </StrictMode>,
        { onRecoverableError: mismatch },
      );
    });
    expect(mismatch).not.toHaveBeenCalled();
    expect(root.querySelector(".tvo-app")).toBe(drawn);
    expect(root.querySelector(".tako-body")).toBe(tako);
    expect(root.querySelector(".tvo-hero-bubble")!.textContent).toContain(greeting(new Date().getHours()));

    expect(useBoardStore.getState().boards).toHaveLength(0);
    await act(async () => drawnHome.release(true));
    await vi.waitFor(() => expect(useBoardStore.getState().boards).toHaveLength(1));
    // Nothing since has drawn the view again.
    expect(mismatch).not.toHaveBeenCalled();
  });
});
