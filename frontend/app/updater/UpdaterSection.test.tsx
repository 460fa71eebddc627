import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { NativeError } from "../../platform/ipc";
import { installFakeIpc, type FakeIpc } from "../../platform/testing";
import { UpdaterSection } from "./UpdaterSection";
import { checkOnStartup, postpone } from "./updater";
import { downloadBarPercent, downloadText } from "./updaterTexts";

const offer = { rid: 1, version: "0.3.0", currentVersion: "0.2.1", date: null, body: "速くなりました\n不具合を修正" };
const MIB = 1_048_576;

let fake: FakeIpc;
beforeEach(() => {
  fake = installFakeIpc();
  fake.on("plugin:app|version", () => "0.2.1");
  fake.on("plugin:process|restart", () => null);
  postpone();
});
afterEach(() => {
  cleanup();
  fake.uninstall();
});

const checks = () => fake.calls.filter((c) => c.name === "plugin:updater|check").length;
const button = (name: string) => screen.queryByRole("button", { name });

describe("UpdaterSection", () => {
  it("shows an update the start-up check found, without checking again; later hides it until the next check", async () => {
    fake.on("plugin:updater|check", () => offer);
    await checkOnStartup();
    const { container } = render(<UpdaterSection />);
    expect(screen.getByText("✨ 新しいバージョン 0.3.0 があります")).toBeTruthy();
    expect(container.querySelector(".tvo-upd-notes")?.textContent).toBe("速くなりました\n不具合を修正");
    await waitFor(() => expect(container.querySelector(".tvo-upd-current b")?.textContent).toBe("0.2.1"));
    expect(button("アップデートを確認")).toBeNull();
    expect(checks()).toBe(1);

    fireEvent.click(button("後で")!);
    expect(screen.queryByText(/新しいバージョン .* があります/)).toBeNull();
    fireEvent.click(button("アップデートを確認")!);
    await screen.findByText("✨ 新しいバージョン 0.3.0 があります");
    expect(checks()).toBe(2);
  });

  it("in a package-managed build points to the package manager and offers no check", async () => {
    fake.on("plugin:updater|check", () => {
      throw new NativeError("Updates for this installation come from the system's package manager", "package-managed");
    });
    await checkOnStartup();
    render(<UpdaterSection />);
    expect(screen.getByText("このインストールはシステムのパッケージマネージャーで更新されます")).toBeTruthy();
    expect(screen.queryByText(/確認に失敗/)).toBeNull();
    expect(button("アップデートを確認")).toBeNull();
  });

  it("counts megabytes without a total and fills the bar to 30 %, then shows a refused signature and offers the check again", async () => {
    fake.on("plugin:updater|check", () => offer);
    let fail: (text: string) => void = () => {};
    fake.on("plugin:updater|download_and_install", () => {
      const send = (event: string, data: unknown) => fake.fire("updater://download-progress", { id: 1, event, data });
      send("Started", { contentLength: null });
      send("Progress", { chunkLength: 3 * MIB });
      return new Promise((_, reject) => (fail = reject));
    });
    await checkOnStartup();
    const { container } = render(<UpdaterSection />);
    fireEvent.click(button("ダウンロード + 再起動")!);
    await screen.findByText("ダウンロード中… 3 MB");
    expect((container.querySelector(".tvo-upd-bar > div") as HTMLElement).style.width).toBe("30%");
    expect(button("アップデートを確認")).toBeNull();

    await act(async () => fail("The signature verification failed"));
    expect(screen.getByRole("alert").textContent).toBe("⚠ 確認に失敗: The signature verification failed");
    expect(button("アップデートを確認")).toBeTruthy();
    expect(fake.calls.map((c) => c.name)).not.toContain("plugin:process|restart");
  });

  it("shows a dash for an unreadable version, the ring while checking, then the up-to-date line", async () => {
    fake.on("plugin:app|version", () => {
      throw "refused";
    });
    let answer: (v: unknown) => void = () => {};
    fake.on("plugin:updater|check", () => new Promise((resolve) => (answer = resolve)));
    const { container } = render(<UpdaterSection />);
    await waitFor(() => expect(container.querySelector(".tvo-upd-current b")?.textContent).toBe("—"));
    fireEvent.click(button("アップデートを確認")!);
    await screen.findByText("確認中…");
    expect(container.querySelector(".tvo-upd-spinner")).toBeTruthy();
    await act(async () => answer(null));
    expect(screen.getByText("✓ 最新版を使用しています")).toBeTruthy();
  });
});

describe("download progress texts", () => {
  it.each([
    [0, null, "ダウンロード中… 0 MB", 30],
    [1.4 * MIB, 3.6 * MIB, "ダウンロード中… 1 / 4 MB", (1.4 / 3.6) * 100],
    [5 * MIB, 5 * MIB, "ダウンロード中… 5 / 5 MB", 100],
  ])("%d of %s bytes", (downloaded, total, text, percent) => {
    expect(downloadText(downloaded, total)).toBe(text);
    expect(downloadBarPercent(downloaded, total)).toBeCloseTo(percent);
  });
});
