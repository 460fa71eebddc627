import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AiConfig } from "../../ai/aiConfig";

const engine = vi.hoisted(() => ({
  getEngineStatus: vi.fn(async () => ({ running: false, installed: true })),
  ensureEngineRunning: vi.fn(async () => false),
  isModelInstalled: vi.fn(async () => false),
  listLocalModels: vi.fn(async () => [] as { name: string }[]),
  pullModel: vi.fn(),
}));
vi.mock("../../ai/engine", () => engine);
const test = vi.hoisted(() => ({ testConnection: vi.fn(async () => ({ ok: true, message: "✓ 接続できました" })) }));
vi.mock("../../ai/testConnection", () => test);
const apple = vi.hoisted(() => ({ appleAvailability: vi.fn(async () => ({ available: false, reason: "unavailable: deviceNotEligible" })) }));
vi.mock("../../ai/appleLlm", () => apple);
// The shared engine state asks the real port otherwise.
vi.mock("../../ai/engineState", () => ({ recheckEngine: vi.fn(async () => {}) }));

import AiTab from "./AiTab";
import { RECHECK_MS } from "./useEngineReadiness";

function Harness({ initial, dev = false }: { initial: AiConfig; dev?: boolean }) {
  return <AiTab edit={initial} onChange={() => {}} catalog={null} dev={dev} />;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.clearAllMocks();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("AiTab readiness", () => {
  it("starts an installed engine once, probes again every 3 s while not ready, and shows ready once it answers", async () => {
    render(<Harness initial={{ provider: "local", model: "gemma4:e4b", apiKey: "" }} />);
    expect(screen.getByText("Ollama を確認中…")).toBeTruthy();
    await act(async () => {});
    expect(screen.getByText("Ollama を起動してください")).toBeTruthy();
    expect(screen.getByText("✓ インストール済み")).toBeTruthy();
    expect(screen.getByText("ollama serve")).toBeTruthy();
    expect(engine.ensureEngineRunning).toHaveBeenCalledTimes(1);
    expect(screen.getByText("↑ Ollama の準備が完了するとモデルを取得できます")).toBeTruthy();

    await act(async () => vi.advanceTimersByTime(RECHECK_MS));
    await act(async () => vi.advanceTimersByTime(RECHECK_MS));
    await act(async () => fireEvent.click(screen.getByText("今すぐ確認")));
    expect(engine.getEngineStatus).toHaveBeenCalledTimes(4);
    expect(engine.ensureEngineRunning).toHaveBeenCalledTimes(1);

    engine.getEngineStatus.mockResolvedValue({ running: true, installed: true });
    await act(async () => vi.advanceTimersByTime(RECHECK_MS));
    expect(screen.getByText("✓ 準備完了 — このまま使えます")).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(RECHECK_MS * 3));
    expect(engine.getEngineStatus).toHaveBeenCalledTimes(5);
    expect(engine.ensureEngineRunning).toHaveBeenCalledTimes(1);
  });

  it("guides the install when the engine is missing", async () => {
    engine.getEngineStatus.mockResolvedValueOnce({ running: false, installed: false });
    render(<Harness initial={{ provider: "local", model: "gemma4:e4b", apiKey: "" }} />);
    await act(async () => {});
    expect(screen.getByText("Ollama をインストールしましょう")).toBeTruthy();
    expect(screen.getByText("Ollama をダウンロード")).toBeTruthy();
  });
});

describe("AiTab engine address", () => {
  it("runs the readiness check for an address typed in (provider ollama) and ends ready", async () => {
    engine.getEngineStatus.mockResolvedValue({ running: true, installed: false });
    render(<Harness initial={{ provider: "ollama", model: "qwen2.5:7b", apiKey: "", baseUrl: "http://localhost:11434" }} />);
    await act(async () => {});
    expect(screen.getByText("✓ 準備完了 — このまま使えます")).toBeTruthy();
    engine.getEngineStatus.mockResolvedValue({ running: false, installed: true });
  });

  it.each([
    ["http://127.0.0.1:11434", true],
    ["http://localhost:11434/", true],
    ["", true],
    ["http://127.0.0.1:11435", false],
    ["http://192.168.1.5:11434", false],
    ["https://localhost:11434", false],
  ])("%s admitted: %s; a refused one is said before any test is sent", async (baseUrl, admitted) => {
    render(<Harness initial={{ provider: "ollama", model: "qwen2.5:7b", apiKey: "", baseUrl }} />);
    fireEvent.click(screen.getByText(/詳細設定/));
    await act(async () => fireEvent.click(screen.getByText("🔌 接続を確認")));
    const refusal = screen.queryAllByText(/^✗? ?この画面から接続できるのは http:\/\/127\.0\.0\.1:11434 と http:\/\/localhost:11434/);
    expect(refusal.length).toBe(admitted ? 0 : 2);
    expect(test.testConnection).toHaveBeenCalledTimes(admitted ? 1 : 0);
  });
});

describe("AiTab on-device model", () => {
  it.each([false, true])("offers it last, unavailable with its reason, until it says it can run (dev=%s)", async (dev) => {
    const { unmount } = render(<Harness dev={dev} initial={{ provider: "local", model: "gemma4:e4b", apiKey: "" }} />);
    await act(async () => {});
    const appleCard = screen.getByRole("button", { name: /^オンデバイス.*このシステムにはありません$/ }) as HTMLButtonElement;
    expect(appleCard.disabled).toBe(true);
    expect(appleCard.parentElement?.firstElementChild?.textContent).toMatch(/^ローカル/);
    expect(appleCard.parentElement?.lastElementChild).toBe(appleCard);
    // Said in Japanese; the helper's reason is folded away beneath it.
    const missing = screen.getByTestId("on-device-missing");
    expect(missing.textContent).toMatch(/^このシステムにはオンデバイスの言語モデルがありません。/);
    expect(missing.querySelector("details:not([open])")?.textContent).toBe("理由unavailable: deviceNotEligible");
    expect(document.body.textContent).not.toMatch(/Apple Intelligence/);
    unmount();

    apple.appleAvailability.mockResolvedValueOnce({ available: true, reason: "" });
    render(<Harness dev={dev} initial={{ provider: "local", model: "gemma4:e4b", apiKey: "" }} />);
    await act(async () => {});
    expect(screen.getByRole("button", { name: /^オンデバイス.*端末内のモデル$/ }).hasAttribute("disabled")).toBe(false);
  });
});

describe("AiTab cloud key", () => {
  it("keeps the key in a password field, disables the test without a key and masks a long one", async () => {
    const { rerender } = render(<Harness dev initial={{ provider: "claude", model: "claude-haiku-4-5", apiKey: "" }} />);
    const key = screen.getByPlaceholderText("sk-ant-…") as HTMLInputElement;
    expect(key.type).toBe("password");
    expect((screen.getByText("🔌 接続を確認") as HTMLButtonElement).disabled).toBe(true);
    rerender(<Harness dev initial={{ provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-12345" }} />);
    expect(screen.getByText("sk-ant···2345")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "キーを表示" }));
    expect((screen.getByPlaceholderText("sk-ant-…") as HTMLInputElement).type).toBe("text");
    await act(async () => fireEvent.click(screen.getByText("🔌 接続を確認")));
    expect(test.testConnection).toHaveBeenCalledWith({ provider: "claude", model: "claude-haiku-4-5", apiKey: "sk-ant-12345" });
    expect(screen.getByText("✓ 接続できました")).toBeTruthy();
  });
});
