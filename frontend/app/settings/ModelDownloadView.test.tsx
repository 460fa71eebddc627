import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../platform/testing";
import ModelDownloadView from "./ModelDownloadView";
import { progressText, type WhisperModelStatus } from "../../settings/whisperStatus";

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

  it("keeps a download with its own model when another is shown meanwhile", async () => {
    let finish!: () => void;
    const files: Record<string, WhisperModelStatus> = { small: missing, base: { ...missing, modelPath: "/m/ggml-base.bin", message: "base がありません" } };
    ipc.on("get_whisper_model_status", (args) => files[(args as { model: string }).model]);
    ipc.on("download_whisper_model", () => new Promise<void>((r) => (finish = r)));
    const view = render(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("ダウンロード")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("ダウンロード")));
    act(() => ipc.fire("whisper-download-progress", { model: "small", percent: 0.5, completed: 243800983, total: 487601967, done: false }));
    view.rerender(<ModelDownloadView model="base" />);
    // The shown model says its own state: missing, with its own button and no foreign bar.
    await waitFor(() => expect(screen.getByText("base がありません")).toBeTruthy());
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(screen.getByText("ダウンロード")).toBeTruthy();
    files.small = present;
    await act(async () => finish());
    expect(screen.getByText("base がありません")).toBeTruthy();
    expect(screen.getByTestId("whisper-status").className).not.toMatch(/good/);
    view.rerender(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("読み込み可能です")).toBeTruthy());
  });

  it("shows a download still running when its model is shown again", async () => {
    ipc.on("get_whisper_model_status", () => missing);
    ipc.on("download_whisper_model", () => new Promise<void>(() => {}));
    const view = render(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("ダウンロード")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("ダウンロード")));
    act(() => ipc.fire("whisper-download-progress", { model: "small", percent: 0.5, completed: 243800983, total: 487601967, done: false }));
    view.rerender(<ModelDownloadView model="base" />);
    await waitFor(() => expect(screen.queryByRole("progressbar")).toBeNull());
    view.rerender(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("50% · 232.5 / 465.0 MiB")).toBeTruthy());
    expect(screen.queryByText("ダウンロード")).toBeNull();
  });

  it.each([
    ["Download failed: Could not resolve host: huggingface.co", /^ネットワークにつながっていない/],
    ["Download failed: Failed to connect to 127.0.0.1 port 9: Connection refused", /^ダウンロード先のサーバーが接続を受け付けませんでした/],
    ["IO error: /m/ggml-small.bin.part: No space left on device", /^ディスクの空き容量が足りない/],
    ["Download failed: HTTP status 404 for url (x)", /^モデルをダウンロードできませんでした/],
  ])("explains %s in Japanese over the native text, with the manual route", async (native, explained) => {
    ipc.on("get_whisper_model_status", () => missing);
    ipc.on("download_whisper_model", () => Promise.reject(native));
    render(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByText("ダウンロード")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("ダウンロード")));
    const [explanation, text] = screen.getByRole("alert").children;
    expect(explanation.textContent).toMatch(explained);
    expect(text.textContent).toBe(native);
    expect(screen.getByText("ダウンロード")).toBeTruthy();
    expect(screen.getByTestId("model-folder").textContent).toBe("/m");
  });

  it("finds a copied file on focus and by the re-check; opens the folder, creating it first", async () => {
    let now: typeof missing | typeof present = missing;
    ipc.on("get_whisper_model_status", () => now);
    const calls: string[] = [];
    ipc.on("plugin:fs|mkdir", (a) => void calls.push(`mkdir ${(a as { path: string }).path}`));
    ipc.on("reveal_in_finder", (a) => void calls.push(`reveal ${(a as { path: string }).path}`));
    const onStatus = vi.fn();
    render(<ModelDownloadView model="small" onStatus={onStatus} />);
    await waitFor(() => expect(screen.getByText("フォルダを開く")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("フォルダを開く")));
    expect(calls).toEqual(["mkdir /m", "reveal /m"]);
    now = present;
    await act(async () => window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(screen.getByText("読み込み可能です")).toBeTruthy());
    expect(screen.queryByTestId("manual-model-route")).toBeNull();
    expect(onStatus).toHaveBeenLastCalledWith(present);
  });

  it("shows a file that cannot load as damaged, downloads it again, and says so when the new one is damaged too", async () => {
    const damaged = { ...present, sizeBytes: 1000, loadable: false, message: "Whisper small model file is damaged" };
    ipc.on("get_whisper_model_status", () => damaged);
    ipc.on("download_whisper_model", () => Promise.resolve("/m/ggml-small.bin"));
    render(<ModelDownloadView model="small" />);
    await waitFor(() => expect(screen.getByTestId("model-damaged")).toBeTruthy());
    expect(screen.getByTestId("model-damaged").textContent).toMatch(/^モデルファイルが壊れているため使えません.*Whisper small model file is damaged$/);
    await act(async () => fireEvent.click(screen.getByText("もう一度ダウンロード")));
    expect(screen.getByRole("alert").firstElementChild?.textContent).toBe("ダウンロードしたファイルが壊れています。もう一度ダウンロードしてください。");
  });

  it("reads a failing status call as a missing model", async () => {
    render(<ModelDownloadView model="medium" />);
    await waitFor(() => expect(screen.getByText("Whisper モデル状態を取得できませんでした")).toBeTruthy());
    expect(screen.getByText("ダウンロード")).toBeTruthy();
  });
});
