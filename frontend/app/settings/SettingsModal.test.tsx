import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeSettings, type FakeSettings } from "../../ai/testing/fakeSettings";

const engine = vi.hoisted(() => ({
  getEngineStatus: vi.fn(async () => ({ running: false, installed: false })),
  ensureEngineRunning: vi.fn(async () => false),
  isModelInstalled: vi.fn(async () => false),
  pullModel: vi.fn(),
}));
vi.mock("../../ai/engine", () => engine);
const vault = vi.hoisted(() => ({
  chooseVaultFolder: vi.fn<() => Promise<string | null>>(),
  ensureFolder: vi.fn<(p: string) => Promise<void>>(async () => {}),
  getVaultPath: vi.fn<() => string | null>(() => null),
  setVaultPath: vi.fn<(p: string) => void>(),
}));
vi.mock("../../vault/vaultFolder", () => vault);
// The shared engine state asks the real port otherwise.
vi.mock("../../ai/engineState", () => ({ recheckEngine: vi.fn(async () => {}) }));
vi.mock("../../ai/catalog", async (orig) => {
  const real = await orig<typeof import("../../ai/catalog")>();
  return { ...real, fetchModelCatalog: async () => real.BUILTIN_CATALOG };
});

import SettingsModal from "./SettingsModal";

let fake: FakeSettings;
beforeEach(async () => {
  vi.useRealTimers();
  fake = await installFakeSettings({ tessivo_ai_user_context: "定例会議", tessivo_ai_config: { provider: "local", model: "gemma4:e4b" } });
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  fake.ipc.uninstall();
});

describe("SettingsModal", () => {
  it("opens on the AI tab and lists the four tabs", () => {
    render(<SettingsModal onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "設定" })).toBeTruthy();
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["AI", "音声", "文脈", "保存先"]);
    expect(screen.getByRole("tab", { name: "AI" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByText("ローカル LLM")).toBeTruthy();
    expect(screen.queryByText("クラウド")).toBeNull();
  });

  it("drops unsaved edits on Escape and stores them with 保存, showing 保存しました", async () => {
    const onClose = vi.fn();
    const first = render(<SettingsModal onClose={onClose} />);
    fireEvent.click(screen.getByRole("tab", { name: "文脈" }));
    fireEvent.change(screen.getByRole("textbox", { name: "文脈" }), { target: { value: "変更した" } });
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    first.unmount();

    render(<SettingsModal onClose={onClose} />);
    fireEvent.click(screen.getByRole("tab", { name: "文脈" }));
    expect((screen.getByRole("textbox", { name: "文脈" }) as HTMLTextAreaElement).value).toBe("定例会議");
    fireEvent.change(screen.getByRole("textbox", { name: "文脈" }), { target: { value: "新しい文脈" } });
    await act(async () => fireEvent.click(screen.getByText("保存")));
    await waitFor(() => expect(screen.getByText("✓ 保存しました")).toBeTruthy());
    expect(fake.file.get("tessivo_ai_user_context")).toBe("新しい文脈");
    expect(fake.file.get("tessivo_ai_enabled")).toBe(true);
    expect(fake.file.get("tessivo_stt_config")).toEqual({ engine: "webspeech", model: "small" });
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("closes by backdrop, × and キャンセル", () => {
    const onClose = vi.fn();
    const { container } = render(<SettingsModal onClose={onClose} />);
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(container.querySelector(".tvo-set-backdrop")!);
    fireEvent.click(screen.getByRole("button", { name: "設定を閉じる" }));
    fireEvent.click(screen.getByText("キャンセル"));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it("changes the vault folder at once; a cancelled picker or a failed creation keeps the old one", async () => {
    vault.getVaultPath.mockReturnValue("/old");
    render(<SettingsModal onClose={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "保存先" }));
    const field = screen.getByRole("textbox", { name: "保存先フォルダ" }) as HTMLInputElement;
    expect(field.value).toBe("/old");
    vault.chooseVaultFolder.mockResolvedValueOnce(null);
    await act(async () => fireEvent.click(screen.getByText("変更")));
    vault.chooseVaultFolder.mockResolvedValueOnce("/ro");
    vault.ensureFolder.mockRejectedValueOnce(new Error("EACCES"));
    await act(async () => fireEvent.click(screen.getByText("変更")));
    expect(field.value).toBe("/old");
    expect(vault.setVaultPath).not.toHaveBeenCalled();
    vault.chooseVaultFolder.mockResolvedValueOnce("/new");
    await act(async () => fireEvent.click(screen.getByText("変更")));
    expect(vault.ensureFolder).toHaveBeenLastCalledWith("/new");
    expect(vault.setVaultPath).toHaveBeenCalledWith("/new");
    expect(field.value).toBe("/new");
  });

  it("outside development mode the speech tab shows the model, its status and the microphone, not the engine or speakers", async () => {
    fake.ipc.on("get_whisper_model_status", (args) => ({
      modelPath: `/data/models/ggml-${String(args.model)}.bin`,
      exists: false,
      sizeBytes: null,
      loadable: false,
      message: `Whisper ${String(args.model)} model is not installed yet`,
    }));
    render(<SettingsModal onClose={() => {}} />);
    fireEvent.click(screen.getByRole("tab", { name: "音声" }));
    expect(screen.getByText("マイクデバイス")).toBeTruthy();
    expect(screen.queryByText("エンジン")).toBeNull();
    expect(screen.queryByText("話者")).toBeNull();
    expect(screen.getByText("録音を一度開始するとデバイス一覧が表示されます")).toBeTruthy();
    await waitFor(() => expect(screen.getByText("Whisper small model is not installed yet")).toBeTruthy());
    expect(screen.getByRole("button", { name: "ダウンロード" })).toBeTruthy();
    // Choosing another model asks for its status and saves it, with the engine kept built in.
    fireEvent.click(screen.getByRole("button", { name: /Base/ }));
    await waitFor(() => expect(screen.getByText("Whisper base model is not installed yet")).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByText("保存")));
    await waitFor(() => expect(fake.file.get("tessivo_stt_config")).toEqual({ engine: "webspeech", model: "base" }));
  });

  it("opened for a missing speech model, it shows the speech tab with the message", () => {
    render(<SettingsModal onClose={() => {}} speechNotice="モデルがありません" />);
    expect(screen.getByRole("tab", { name: "音声" }).getAttribute("aria-selected")).toBe("true");
    expect(screen.getByRole("alert").textContent).toBe("モデルがありません");
  });
});
