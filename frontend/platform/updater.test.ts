import { afterEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "./testing";
import { check, type DownloadEvent } from "./updater";

let fake: FakeIpc;
afterEach(() => fake.uninstall());

describe("updater", () => {
  it("returns null when nothing newer is offered", async () => {
    fake = installFakeIpc();
    fake.on("plugin:updater|check", () => null);
    expect(await check()).toBeNull();
  });

  it("forwards only its own progress events, mapped, and stops listening after", async () => {
    fake = installFakeIpc();
    fake.on("plugin:updater|check", () => ({
      rid: 3,
      version: "0.3.0",
      currentVersion: "0.2.1",
      date: null,
      body: "",
    }));
    fake.on("plugin:updater|download_and_install", (args) => {
      expect(args).toEqual({ rid: 3 });
      const send = (id: number, event: string, data: unknown) =>
        fake.fire("updater://download-progress", { id, event, data });
      send(3, "Started", { contentLength: null });
      send(9, "Progress", { chunkLength: 1000 });
      send(3, "Progress", { chunkLength: 512 });
      send(3, "Finished", {});
      return null;
    });
    const update = await check();
    expect(update?.version).toBe("0.3.0");
    expect(update?.date).toBeUndefined();
    const seen: DownloadEvent[] = [];
    await update!.downloadAndInstall((e) => seen.push(e));
    expect(seen).toEqual([
      { event: "Started", data: { contentLength: undefined } },
      { event: "Progress", data: { chunkLength: 512 } },
      { event: "Finished" },
    ]);
    fake.fire("updater://download-progress", { id: 3, event: "Finished", data: {} });
    expect(seen).toHaveLength(3);
  });

  it("rejects with the updater's text", async () => {
    fake = installFakeIpc();
    fake.on("plugin:updater|check", () => ({ rid: 1, version: "1.0.0", currentVersion: "0.2.1", date: null, body: "" }));
    fake.on("plugin:updater|download_and_install", () => {
      throw "The signature verification failed";
    });
    const update = await check();
    await expect(update!.downloadAndInstall()).rejects.toBe("The signature verification failed");
  });
});
