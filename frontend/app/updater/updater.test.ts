import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeIpc } from "../../platform/testing";
import type { UpdateStatus } from "./updater";

type UpdaterModule = typeof import("./updater");

let fake: FakeIpc;
let updater: UpdaterModule;
let seen: UpdateStatus[];

const offer = { rid: 4, version: "0.3.0", currentVersion: "0.2.1", date: null, body: "修正\n改善" };

/** The statuses without the plugin handle, for comparison. */
const kinds = () => seen.map((s) => (s.kind === "available" ? { ...s, update: "handle" } : s));

function sendProgress(event: string, data: unknown) {
  fake.fire("updater://download-progress", { id: offer.rid, event, data });
}

beforeEach(async () => {
  // A fresh module per test: the status is page-wide state. The fake bridge must be installed
  // into the same fresh copy of the bridge module the updater sees.
  vi.resetModules();
  fake = (await import("../../platform/testing")).installFakeIpc();
  updater = await import("./updater");
  seen = [];
  updater.subscribeUpdateStatus((s) => seen.push(s));
});
afterEach(() => fake.uninstall());

describe("update checks", () => {
  it("tells a new subscriber the current status at once and stops after unsubscribing", async () => {
    fake.on("plugin:updater|check", () => null);
    const late: UpdateStatus[] = [];
    const stop = updater.subscribeUpdateStatus((s) => late.push(s));
    expect(late).toEqual([{ kind: "idle" }]);
    stop();
    await updater.checkNow();
    expect(late).toHaveLength(1);
    expect(kinds()).toEqual([{ kind: "idle" }, { kind: "checking" }, { kind: "up-to-date" }]);
    expect(fake.calls).toEqual([{ name: "plugin:updater|check", args: {} }]);
  });

  it("offers a newer version with its notes; postponing hides it until the next check finds it again", async () => {
    fake.on("plugin:updater|check", () => offer);
    await updater.checkOnStartup();
    expect(kinds().slice(1)).toEqual([
      { kind: "checking" },
      { kind: "available", version: "0.3.0", notes: "修正\n改善", update: "handle" },
    ]);
    updater.postpone();
    expect(seen.at(-1)).toEqual({ kind: "idle" });
    await updater.checkNow();
    expect(seen.at(-1)).toMatchObject({ kind: "available", version: "0.3.0" });
  });

  it.each([
    ["the start-up check stays silent", "checkOnStartup", { kind: "idle" }],
    ["a user check shows the updater's text", "checkNow", { kind: "error", message: "Could not fetch a valid release JSON from the remote" }],
  ] as const)("on a failed check %s", async (_, fn, last) => {
    fake.on("plugin:updater|check", () => {
      throw "Could not fetch a valid release JSON from the remote";
    });
    await updater[fn]();
    expect(kinds().slice(1)).toEqual([{ kind: "checking" }, last]);
  });

  it.each(["checkOnStartup", "checkNow"] as const)(
    "a build that the system's package manager updates says so after %s, not as a failure",
    async (fn) => {
      // The same fresh bridge module as the updater's, so the failure is its NativeError.
      const { NativeError } = await import("../../platform/ipc");
      fake.on("plugin:updater|check", () => {
        // The kind decides, not the wording.
        throw new NativeError("Updates come from elsewhere", "package-managed");
      });
      await updater[fn]();
      expect(kinds().slice(1)).toEqual([{ kind: "checking" }, { kind: "managed" }]);
    },
  );

  it("the package manager's text without its kind is a failed check", async () => {
    const text = "Updates for this installation come from the system's package manager";
    fake.on("plugin:updater|check", () => {
      throw text;
    });
    await updater.checkNow();
    expect(kinds().slice(1)).toEqual([{ kind: "checking" }, { kind: "error", message: text }]);
  });

  it("lets the last of two overlapping checks decide", async () => {
    let answerFirst: (v: unknown) => void = () => {};
    fake.on("plugin:updater|check", () => new Promise((resolve) => (answerFirst = resolve)));
    const first = updater.checkOnStartup();
    await Promise.resolve();
    fake.on("plugin:updater|check", () => null);
    await updater.checkNow();
    answerFirst(offer);
    await first;
    expect(seen.at(-1)).toMatchObject({ kind: "available" });
  });
});

describe("download and restart", () => {
  beforeEach(async () => {
    fake.on("plugin:updater|check", () => offer);
    fake.on("plugin:process|restart", () => null);
    await updater.checkNow();
    seen = [];
  });

  it("does nothing without a pending update", async () => {
    vi.resetModules();
    const bridge = (await import("../../platform/testing")).installFakeIpc();
    await (await import("./updater")).downloadAndRestart();
    expect(bridge.calls).toEqual([]);
    bridge.uninstall();
  });

  it("counts the bytes against the announced size, then installs and restarts", async () => {
    fake.on("plugin:updater|download_and_install", (args) => {
      expect(args).toEqual({ rid: offer.rid });
      sendProgress("Started", { contentLength: 3_000_000 });
      sendProgress("Progress", { chunkLength: 1_000_000 });
      sendProgress("Progress", { chunkLength: 2_000_000 });
      expect(fake.calls.map((c) => c.name)).not.toContain("plugin:process|restart");
      sendProgress("Finished", {});
      return null;
    });
    await updater.downloadAndRestart();
    expect(seen).toEqual([
      { kind: "downloading", downloaded: 0, total: null },
      { kind: "downloading", downloaded: 0, total: 3_000_000 },
      { kind: "downloading", downloaded: 1_000_000, total: 3_000_000 },
      { kind: "downloading", downloaded: 3_000_000, total: 3_000_000 },
      { kind: "ready" },
    ]);
    expect(fake.calls.at(-1)).toEqual({ name: "plugin:process|restart", args: {} });
  });

  it("keeps the total unknown when the server announces no size", async () => {
    fake.on("plugin:updater|download_and_install", () => {
      sendProgress("Started", { contentLength: null });
      sendProgress("Progress", { chunkLength: 700 });
      sendProgress("Finished", {});
      return null;
    });
    await updater.downloadAndRestart();
    expect(seen).toContainEqual({ kind: "downloading", downloaded: 700, total: null });
  });

  it.each([
    ["a package that does not verify", "The signature verification failed"],
    ["a package signed with another key", "The signature was created with a different key than the one provided"],
    ["a program that cannot be replaced", "Failed to move the new app into place"],
  ])("ends in error on %s and never restarts", async (_, message) => {
    fake.on("plugin:updater|download_and_install", () => {
      sendProgress("Started", { contentLength: 10 });
      sendProgress("Progress", { chunkLength: 10 });
      throw message;
    });
    await updater.downloadAndRestart();
    expect(seen.at(-1)).toEqual({ kind: "error", message });
    expect(fake.calls.map((c) => c.name)).not.toContain("plugin:process|restart");
  });

  it("shows a failed restart after a good install as an error", async () => {
    fake.on("plugin:updater|download_and_install", () => {
      sendProgress("Finished", {});
      return null;
    });
    fake.on("plugin:process|restart", () => {
      throw "restart refused";
    });
    await updater.downloadAndRestart();
    expect(seen.slice(-2)).toEqual([{ kind: "ready" }, { kind: "error", message: "restart refused" }]);
  });

  it("starts one install however often it is asked while one runs", async () => {
    let finish: (v: unknown) => void = () => {};
    fake.on("plugin:updater|download_and_install", () => new Promise((resolve) => (finish = resolve)));
    const first = updater.downloadAndRestart();
    void updater.downloadAndRestart();
    await new Promise((r) => setTimeout(r, 0));
    finish(null);
    await first;
    expect(fake.calls.filter((c) => c.name === "plugin:updater|download_and_install")).toHaveLength(1);
  });
});
