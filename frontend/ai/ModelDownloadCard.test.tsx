import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CatalogModel } from "./catalog";
import type { PullProgress } from "./engine";
import { formatBytes } from "./formatBytes";
import ModelDownloadCard from "./ModelDownloadCard";

// The engine's requests are tested against a loopback server; here only the card's states matter.
const engine = vi.hoisted(() => ({
  isModelInstalled: vi.fn<(id: string) => Promise<boolean>>(),
  pullModel: vi.fn<(id: string, onProgress: (p: PullProgress) => void, signal?: AbortSignal) => Promise<void>>(),
}));
vi.mock("./engine", () => engine);

const model: CatalogModel = {
  id: "gemma4:e4b",
  name: "Gemma 4 E4B",
  publisher: "Google",
  description: "日本語・多言語対応。Tessivo の既定モデル",
  sizeBytes: 4300000000,
  recommended: true,
  minRamGb: 8,
  tags: ["default"],
};

function controlledPull() {
  const ctl: { report?: (p: PullProgress) => void; finish?: () => void; fail?: (e: Error) => void; signal?: AbortSignal } = {};
  engine.pullModel.mockImplementation(
    (_id, onProgress, signal) =>
      new Promise<void>((resolve, reject) => {
        ctl.report = onProgress;
        ctl.finish = resolve;
        ctl.fail = reject;
        ctl.signal = signal;
        signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
      }),
  );
  return ctl;
}

beforeEach(() => {
  engine.isModelInstalled.mockReset().mockResolvedValue(false);
  engine.pullModel.mockReset();
});
afterEach(cleanup);

describe("ModelDownloadCard", () => {
  it("downloads with live progress and reports the install", async () => {
    const ctl = controlledPull();
    const onInstalled = vi.fn();
    render(<ModelDownloadCard model={model} isActive={false} alreadyInstalled={false} onInstalled={onInstalled} />);
    expect(screen.getByText("推奨")).toBeTruthy();
    expect(screen.getByText("Google · 4.3 GB")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("取得")));
    expect(screen.getByText("取得中")).toBeTruthy();
    expect(screen.getByText("0% · 準備中")).toBeTruthy();
    act(() => ctl.report!({ status: "pulling 6a07", completed: 1.29e9, total: 4.3e9, percent: 0.3 }));
    expect(screen.getByText("30% · pulling 6a07")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("30");
    await act(async () => ctl.finish!());
    expect(screen.getByText("準備完了")).toBeTruthy();
    expect(screen.queryByText("推奨")).toBeNull();
    expect(onInstalled).toHaveBeenCalledTimes(1);
  });

  it("skips the download when the model is already there", async () => {
    engine.isModelInstalled.mockResolvedValue(true);
    const onInstalled = vi.fn();
    const onActivate = vi.fn();
    render(<ModelDownloadCard model={model} isActive={false} alreadyInstalled={false} onInstalled={onInstalled} onActivate={onActivate} />);
    await act(async () => fireEvent.click(screen.getByText("取得")));
    expect(engine.pullModel).not.toHaveBeenCalled();
    expect(onInstalled).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("使う"));
    expect(onActivate).toHaveBeenCalledTimes(1);
  });

  it("returns to idle without an error when the download is cancelled", async () => {
    const ctl = controlledPull();
    render(<ModelDownloadCard model={model} isActive={false} alreadyInstalled={false} />);
    await act(async () => fireEvent.click(screen.getByText("取得")));
    await act(async () => fireEvent.click(screen.getByText("中断")));
    expect(ctl.signal?.aborted).toBe(true);
    expect(screen.getByText("取得")).toBeTruthy();
    expect(screen.queryByText("エラー")).toBeNull();
  });

  it("shows a failure with its message and retries", async () => {
    const ctl = controlledPull();
    render(<ModelDownloadCard model={model} isActive={false} alreadyInstalled={false} />);
    await act(async () => fireEvent.click(screen.getByText("取得")));
    await act(async () => ctl.fail!(new Error("pull model manifest: file does not exist")));
    expect(screen.getByText("エラー")).toBeTruthy();
    expect(screen.getByText("pull model manifest: file does not exist")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("再試行")));
    expect(engine.pullModel).toHaveBeenCalledTimes(2);
  });

  it("shows the installed active card as in use with no actions, and hides the description when compact", () => {
    render(<ModelDownloadCard model={model} isActive alreadyInstalled onActivate={() => undefined} compact />);
    expect(screen.getByText("使用中")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.queryByText(model.description)).toBeNull();
  });

  it("offers the download on the card in use while its model is not installed", async () => {
    const ctl = controlledPull();
    render(<ModelDownloadCard model={model} isActive alreadyInstalled={false} />);
    expect(screen.getByText("使用中")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "取得" })));
    expect(engine.pullModel).toHaveBeenCalledTimes(1);
    await act(async () => ctl.finish!());
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("formatBytes", () => {
  it.each([
    [4300000000, "4.3 GB"],
    [800000000, "800 MB"],
    [900000, "879 KB"],
    [1e9, "1.0 GB"],
  ])("%i → %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
