import { describe, expect, it } from "vitest";
import { installFakeIpc } from "../platform/testing";

describe("development mode", () => {
  it.each([
    ["Tessivo Dev", true],
    ["Tessivo", false],
    ["Tessivo dev", false],
  ])("title %s gives %s", async (title, want) => {
    const ipc = installFakeIpc();
    ipc.on("plugin:window|title", () => title);
    const { detectDevMode, isDev } = await import("./devMode");
    expect(await detectDevMode()).toBe(want);
    expect(isDev()).toBe(want);
  });

  it("a failing title call counts as off", async () => {
    installFakeIpc();
    const { detectDevMode } = await import("./devMode");
    expect(await detectDevMode()).toBe(false);
  });
});
