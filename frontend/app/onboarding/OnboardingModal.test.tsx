import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BUILTIN_CATALOG } from "../../ai/catalog";
import type { EngineStatus } from "../../ai/engine";
import { installFakeIpc } from "../../platform/testing";
import { finishOnboarding, probeEngine, type FinishDeps } from "./onboardingSteps";

const engine = vi.hoisted(() => ({
  getEngineStatus: vi.fn<() => Promise<EngineStatus>>(),
  ensureEngineRunning: vi.fn<() => Promise<boolean>>(),
  isModelInstalled: vi.fn<(id: string) => Promise<boolean>>(),
}));
vi.mock("../../ai/engine", () => engine);
vi.mock("../../ai/catalog", async (orig) => ({
  ...(await orig<typeof import("../../ai/catalog")>()),
  fetchModelCatalog: async () => (await orig<typeof import("../../ai/catalog")>()).BUILTIN_CATALOG,
}));
const vault = vi.hoisted(() => ({
  chooseVaultFolder: vi.fn<() => Promise<string | null>>(),
  defaultVaultPath: vi.fn(async () => "/home/u/.local/share/tessivo/vault"),
  getVaultPath: vi.fn<() => string | null>(() => null),
  ensureFolder: vi.fn<(p: string) => Promise<void>>(async () => {}),
  setVaultPath: vi.fn<(p: string) => void>(),
}));
vi.mock("../../vault/vaultFolder", () => vault);
const settings = vi.hoisted(() => ({ writeSetting: vi.fn(async () => {}) }));
vi.mock("../../settings/settingsStore", async (orig) => ({ ...(await orig<object>()), writeSetting: settings.writeSetting }));
const ai = vi.hoisted(() => ({ saveAiConfig: vi.fn(async () => {}), setAiEnabled: vi.fn(async () => {}) }));
vi.mock("../../ai/aiConfig", async (orig) => ({ ...(await orig<object>()), ...ai }));
// The shared engine state asks the real port otherwise.
vi.mock("../../ai/engineState", () => ({ recheckEngine: vi.fn(async () => {}) }));

import OnboardingModal from "./OnboardingModal";

function setMic(result: "grant" | "deny" | "missing" | "no device") {
  const stop = vi.fn();
  const getUserMedia =
    result === "grant"
      ? vi.fn(async () => ({ getTracks: () => [{ stop }] }))
      : vi.fn(async () => Promise.reject(new DOMException("no", result === "deny" ? "NotAllowedError" : "NotFoundError")));
  Object.defineProperty(navigator, "mediaDevices", {
    value: result === "missing" ? undefined : { getUserMedia },
    configurable: true,
  });
  return { stop, getUserMedia };
}

beforeEach(() => {
  vi.clearAllMocks();
  engine.getEngineStatus.mockResolvedValue({ running: false, installed: false });
  engine.ensureEngineRunning.mockResolvedValue(false);
  engine.isModelInstalled.mockResolvedValue(false);
  vault.getVaultPath.mockReturnValue(null);
});
afterEach(cleanup);

describe("probeEngine", () => {
  it.each([
    [{ running: true, installed: true }, true, "running"],
    [{ running: false, installed: true }, true, "running"],
    [{ running: false, installed: true }, false, "not-running"],
    [{ running: false, installed: false }, true, "not-installed"],
  ] as const)("%j with start=%s reads %s", async (status, starts, want) => {
    const ensure = vi.fn(async () => starts);
    expect(await probeEngine({ getEngineStatus: async () => status, ensureEngineRunning: ensure })).toBe(want);
    expect(ensure).toHaveBeenCalledTimes(status.installed && !status.running ? 1 : 0);
  });

  it("reads a failing status call as not installed", async () => {
    const failing = { getEngineStatus: () => Promise.reject(new Error("x")), ensureEngineRunning: async () => true };
    expect(await probeEngine(failing)).toBe("not-installed");
  });
});

describe("finishOnboarding", () => {
  const deps = (): FinishDeps & { order: string[] } => {
    const order: string[] = [];
    return {
      order,
      saveAiConfig: async (c) => void order.push(`ai:${c.provider}:${c.model}:${c.baseUrl}`),
      setAiEnabled: async (on) => void order.push(`enabled:${on}`),
      ensureFolder: async (p) => void order.push(`mkdir:${p}`),
      setVaultPath: (p) => void order.push(`vault:${p}`),
      writeSetting: async (k, v) => void order.push(`${k}=${v}`),
    };
  };
  const model = BUILTIN_CATALOG.models[0];

  it("stores the local model only when the engine runs and the model is ready", async () => {
    const d = deps();
    await finishOnboarding({ engine: "running", model, modelReady: true, vaultPath: "/v" }, d);
    expect(d.order).toEqual([
      `ai:local:${model.id}:http://127.0.0.1:11434`,
      "enabled:true",
      "mkdir:/v",
      "vault:/v",
      "tessivo_onboarding_done=true",
    ]);
    for (const input of [
      { engine: "not-installed" as const, modelReady: true },
      { engine: "running" as const, modelReady: false },
    ]) {
      const e = deps();
      await finishOnboarding({ ...input, model, vaultPath: "" }, e);
      expect(e.order).toEqual(["tessivo_onboarding_done=true"]);
    }
  });

  it("reports a failed folder creation, keeps the old vault and still marks onboarding done", async () => {
    const d = deps();
    d.ensureFolder = async () => Promise.reject(new Error("Permission denied"));
    expect(await finishOnboarding({ engine: "not-installed", model: null, modelReady: false, vaultPath: "/ro" }, d)).toBe(
      "Permission denied",
    );
    expect(d.order).toEqual(["tessivo_onboarding_done=true"]);
  });
});

describe("OnboardingModal", () => {
  it("walks mic, vault and ready, then finishes without AI configuration when the engine is missing", async () => {
    const { stop } = setMic("grant");
    const onClose = vi.fn();
    render(<OnboardingModal onClose={onClose} />);
    expect(screen.getByText("ぼく Tako。はじめまして")).toBeTruthy();
    const next = screen.getByRole("button", { name: "続ける" }) as HTMLButtonElement;
    expect(next.disabled).toBe(true);
    await act(async () => fireEvent.click(screen.getByText("許可する")));
    expect(screen.getByText("許可済み")).toBeTruthy();
    expect(stop).toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));

    expect(screen.getByText("メモはどこに置く？")).toBeTruthy();
    await waitFor(() => expect(screen.getByTestId("onboarding-vault-path").textContent).toBe("/home/u/.local/share/tessivo/vault"));
    vault.chooseVaultFolder.mockResolvedValueOnce("/data/notes").mockResolvedValueOnce(null);
    await act(async () => fireEvent.click(screen.getByText("場所を選ぶ")));
    expect(screen.getByTestId("onboarding-vault-path").textContent).toBe("/data/notes");
    await act(async () => fireEvent.click(screen.getByText("場所を選ぶ")));
    expect(screen.getByTestId("onboarding-vault-path").textContent).toBe("/data/notes");
    await act(async () => fireEvent.click(screen.getByText("既定の場所に戻す")));
    expect(screen.getByTestId("onboarding-vault-path").textContent).toBe("/home/u/.local/share/tessivo/vault");
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));

    expect(screen.getByText("準備ができました")).toBeTruthy();
    expect(screen.getByText("未導入です。まずは Tessivo の基本体験から始められます")).toBeTruthy();
    expect(screen.getByText("インストールページを開く")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("最初の会話を始める")));
    expect(ai.saveAiConfig).not.toHaveBeenCalled();
    expect(vault.setVaultPath).toHaveBeenCalledWith("/home/u/.local/share/tessivo/vault");
    expect(settings.writeSetting).toHaveBeenCalledWith("tessivo_onboarding_done", true);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["deny", "拒否", "マイクへのアクセスが拒否されました。", "もう一度許可を求める"],
    ["no device", "未接続", "マイクが見つかりません。", "もう一度確認する"],
    ["missing", "未接続", "マイクが見つかりません。", "もう一度確認する"],
  ] as const)("a %s microphone shows its own note and offers to ask again or go on", async (kind, badge, note, retry) => {
    const { getUserMedia } = setMic(kind);
    render(<OnboardingModal onClose={() => {}} />);
    await act(async () => fireEvent.click(screen.getByText("許可する")));
    expect(screen.getByText(badge)).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain(note);
    expect(screen.getByRole("alert").textContent).toContain("デスクトップのサウンド設定");
    expect((screen.getByRole("button", { name: "続ける" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => fireEvent.click(screen.getByText(retry)));
    if (kind !== "missing") expect(getUserMedia).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByText("マイクなしで続ける"));
    expect(screen.getByText("メモはどこに置く？")).toBeTruthy();
  });

  it("offers the suggested model while the engine runs without it", async () => {
    setMic("grant");
    engine.getEngineStatus.mockResolvedValue({ running: true, installed: true });
    render(<OnboardingModal onClose={() => {}} />);
    await act(async () => fireEvent.click(screen.getByText("許可する")));
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));
    await waitFor(() => expect(screen.getByText("さらに良くしたい場合")).toBeTruthy());
    expect(screen.getByText("エンジンは利用可能。必要なら後でモデルを追加できます")).toBeTruthy();
  });

  it("shows ready when the suggested model is present and stores it on finishing", async () => {
    setMic("grant");
    engine.getEngineStatus.mockResolvedValue({ running: true, installed: true });
    engine.isModelInstalled.mockResolvedValue(true);
    render(<OnboardingModal onClose={() => {}} />);
    await act(async () => fireEvent.click(screen.getByText("許可する")));
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));
    await waitFor(() => expect(screen.getByText(/ローカル AI 準備完了/)).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("最初の会話を始める")));
    expect(ai.saveAiConfig).toHaveBeenCalledWith(expect.objectContaining({ provider: "local", model: BUILTIN_CATALOG.defaultModelId, apiKey: "" }));
    expect(ai.setAiEnabled).toHaveBeenCalledWith(true);
  });

  it("shows a folder creation failure instead of closing", async () => {
    setMic("grant");
    vault.ensureFolder.mockRejectedValueOnce(new Error("Read-only file system"));
    const onClose = vi.fn();
    render(<OnboardingModal onClose={onClose} />);
    await act(async () => fireEvent.click(screen.getByText("許可する")));
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));
    fireEvent.click(screen.getByRole("button", { name: "続ける" }));
    await act(async () => fireEvent.click(screen.getByText("最初の会話を始める")));
    expect(screen.getByRole("alert").textContent).toContain("Read-only file system");
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText("最初の会話を始める"));
    expect(onClose).toHaveBeenCalled();
  });

  it("reports the speech model beside the language model and downloads it when missing", async () => {
    const ipc = installFakeIpc();
    let installed = false;
    ipc.on("get_whisper_model_status", (args) => ({
      modelPath: "/d/models/ggml-small.bin",
      exists: installed,
      sizeBytes: installed ? 5 : null,
      loadable: installed,
      message: `Whisper ${String(args.model)} model is ${installed ? "installed" : "not installed yet"}`,
    }));
    ipc.on("download_whisper_model", () => {
      installed = true;
      return "/d/models/ggml-small.bin";
    });
    try {
      setMic("grant");
      render(<OnboardingModal onClose={() => {}} />);
      await act(async () => fireEvent.click(screen.getByText("許可する")));
      fireEvent.click(screen.getByRole("button", { name: "続ける" }));
      fireEvent.click(screen.getByRole("button", { name: "続ける" }));
      const row = screen.getByTestId("onboarding-speech");
      await waitFor(() => expect(row.textContent).toContain("モデルが未ダウンロードです"));
      expect(screen.getByText(/音声認識モデル（Whisper Small）が必要です/)).toBeTruthy();
      const download = await screen.findByRole("button", { name: "ダウンロード" });
      await act(async () => fireEvent.click(download));
      await waitFor(() => expect(row.textContent).toContain("✓ 音声認識モデル準備完了"));
      expect(ipc.calls.find((c) => c.name === "download_whisper_model")?.args).toEqual({ model: "small" });
      expect(screen.queryByRole("button", { name: "ダウンロード" })).toBeNull();
    } finally {
      ipc.uninstall();
    }
  });

  it("cannot be dismissed by Escape or the backdrop", () => {
    setMic("grant");
    const onClose = vi.fn();
    const { container } = render(<OnboardingModal onClose={onClose} />);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(container.querySelector(".tvo-onb-backdrop")!);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: "閉じる" })).toBeNull();
  });
});
