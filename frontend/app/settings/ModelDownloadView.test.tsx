import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../platform/testing";
import ModelDownloadView from "./ModelDownloadView";
import { progressText } from "../../settings/whisperStatus";

let ipc: FakeIpc;
beforeEach(() => {
  ipc = installFakeIpc();
});
afterEach(() => {
  cleanup();
  ipc.uninstall();
});

const missing = { modelPath: "/m/ggml-small.bin", exists: false, sizeBytes: null, loadable: false, message: "モデルがありません" };
const present = { modelPath: "/m/ggml-small.bin", exists: true, sizeBytes: 487601967, loadable: true, message: "読み込み可能です" };

describe("progressText", () => {
  it.each([
    [{ percent: 0.423, completed: 206000000, total: 487601967 }, "42% · 196.5 / 465.0 MiB"],
    [{ percent: 0, completed: 5000000, total: 0 }, "0%"],
  ])("%j -> %s", (p, want) => expect(progressText(p)).toBe(want));
});

describe("ModelDownloadView", () => {
  it("downloads with progress of its own model only, then shows the new status", async () => {
    let finish!: () => void;
    let calls = 0;
    ipc.on("get_whisper_model_status", () => (calls++ === 0 ? missing : present));
    ipc.on("download_whisper_model", () => new Promise<void>((r) => (finish = r)));
    render(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("モデルがありません")).toBeTruthy());
    expect(screen.getByText("/m/ggml-small.bin")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("ダウンロード")));
    expect(screen.getByText("0%")).toBeTruthy();
    expect(screen.queryByText("ダウンロード")).toBeNull();
    act(() => ipc.fire("whisper-download-progress", { model: "small", percent: 0.5, completed: 243800983, total: 487601967, done: false }));
    expect(screen.getByText("50% · 232.5 / 465.0 MiB")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("50");
    act(() => ipc.fire("whisper-download-progress", { model: "base", percent: 0.9, completed: 1, total: 2, done: false }));
    expect(screen.getByText("50% · 232.5 / 465.0 MiB")).toBeTruthy();
    await act(async () => finish());
    await waitFor(() => expect(screen.getByText("読み込み可能です")).toBeTruthy());
    expect(screen.getByText("465.0 MiB")).toBeTruthy();
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(screen.queryByText("ダウンロード")).toBeNull();
  });

  it("shows a failed download's text and offers the button again", async () => {
    ipc.on("get_whisper_model_status", () => missing);
    ipc.on("download_whisper_model", () => Promise.reject("Download failed: HTTP 404"));
    render(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("ダウンロード")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("ダウンロード")));
    expect(screen.getByRole("alert").textContent).toBe("Download failed: HTTP 404");
    expect(screen.getByText("ダウンロード")).toBeTruthy();
  });

  it("reads a failing status call as a missing model", async () => {
    render(<ModelDownloadView model="medium" />);
    await waitFor(() => expect(screen.getByText("Whisper モデル状態を取得できませんでした")).toBeTruthy());
    expect(screen.getByText("ダウンロード")).toBeTruthy();
  });
});
