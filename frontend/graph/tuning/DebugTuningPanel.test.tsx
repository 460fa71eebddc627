import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hasPromptOverride, PROMPT_DEFS, readPrompt } from "../../ai/promptStore";
import { getTuneParams, hasTuneOverrides, resetTuneCacheForTesting, setTuneParam, TUNE_PARAM_DEFS } from "../../settings/tuneParams";
import DebugTuningPanel from "./DebugTuningPanel";

const label = (key: string) => TUNE_PARAM_DEFS.find((d) => d.key === key)!.label;
const field = (key: string) => screen.getByRole("textbox", { name: label(key) }) as HTMLInputElement;
const row = (key: string) => document.querySelector(`.tvo-tune-row[data-key="${key}"]`) as HTMLElement;

beforeEach(() => resetTuneCacheForTesting());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("tuning values", () => {
  it("clamps a typed number to the range and ignores text that is not a number", () => {
    render(<DebugTuningPanel onClose={() => {}} />);
    fireEvent.change(field("V_GAP"), { target: { value: "99999" } });
    expect(getTuneParams().V_GAP).toBe(120);
    fireEvent.blur(field("V_GAP"));
    expect(field("V_GAP").value).toBe("120");

    fireEvent.change(field("V_GAP"), { target: { value: "x" } });
    expect(getTuneParams().V_GAP).toBe(120);
    fireEvent.change(field("SIBLING_GAP"), { target: { value: "-4" } });
    expect(getTuneParams().SIBLING_GAP).toBe(4);
    fireEvent.change(screen.getByRole("slider", { name: label("H_GAP") + " スライダー" }), { target: { value: "64" } });
    expect(getTuneParams().H_GAP).toBe(64);
  });

  it("marks a changed row, resets it with ↩ and keeps the stored key until 全リセット", () => {
    render(<DebugTuningPanel onClose={() => {}} />);
    expect(screen.queryByText("MODIFIED")).toBeNull();
    expect(screen.queryByText("全リセット")).toBeNull();

    act(() => setTuneParam("V_GAP", 60));
    expect(row("V_GAP").classList.contains("is-modified")).toBe(true);
    expect(field("V_GAP").value).toBe("60");
    const undo = within(row("V_GAP")).getByTitle("デフォルト (44) に戻す");
    fireEvent.click(undo);
    expect(getTuneParams().V_GAP).toBe(44);
    expect(row("V_GAP").classList.contains("is-modified")).toBe(false);
    expect(within(row("V_GAP")).queryByText("↩")).toBeNull();
    expect(hasTuneOverrides()).toBe(true);
    expect(screen.getByText("MODIFIED")).toBeTruthy();

    fireEvent.click(screen.getByText("全リセット"));
    expect(hasTuneOverrides()).toBe(false);
    expect(screen.queryByText("MODIFIED")).toBeNull();
  });

  it("shows small thresholds with the decimals their step needs", () => {
    render(<DebugTuningPanel onClose={() => {}} />);
    expect(field("WHISPER_RMS_THRESHOLD").value).toBe("0.00012");
    expect(within(row("WHISPER_RMS_THRESHOLD")).getByText("0.00005")).toBeTruthy();
  });

  it("toggles the hint with its default from the label and the 説明 button", () => {
    render(<DebugTuningPanel onClose={() => {}} />);
    const r = within(row("WHISPER_RMS_THRESHOLD"));
    fireEvent.click(r.getByText("▼ 説明"));
    expect(r.getByText("(default: 0.00012)")).toBeTruthy();
    fireEvent.click(r.getByText(label("WHISPER_RMS_THRESHOLD")));
    expect(r.queryByText("(default: 0.00012)")).toBeNull();
    expect(r.getByText("▼ 説明")).toBeTruthy();
  });

  it("lays out the sections in order and closes with ×", () => {
    const onClose = vi.fn();
    render(<DebugTuningPanel onClose={onClose} />);
    const titles = [...document.querySelectorAll(".tvo-tune-section-title")].map((h) => h.textContent);
    expect(titles).toEqual(["タイミング", "STT / Web Speech", "STT / Whisper", "レイアウト", "Prompts"]);
    expect(screen.getByText("Shift+D で閉じる / 変更は即時反映・再起動後も維持")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe("prompt overrides", () => {
  const [first, second] = PROMPT_DEFS;
  const area = () => document.querySelector("textarea.tvo-tune-prompt-text") as HTMLTextAreaElement;
  const select = () => screen.getByRole("combobox", { name: "プロンプト" }) as HTMLSelectElement;
  const resetButton = () => screen.getByRole("button", { name: "リセット" }) as HTMLButtonElement;

  it("stores an edited prompt, marks it and loads each prompt when chosen", () => {
    render(<DebugTuningPanel onClose={() => {}} />);
    expect(select().value).toBe(first.id);
    expect(area().value).toBe(first.defaultValue);
    expect(resetButton().disabled).toBe(true);

    fireEvent.change(area(), { target: { value: "自分のプロンプト" } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(readPrompt(first.id, first.defaultValue)).toBe("自分のプロンプト");
    expect(select().options[0].textContent).toBe("✎ " + first.label);
    expect(resetButton().disabled).toBe(false);

    fireEvent.change(select(), { target: { value: second.id } });
    expect(area().value).toBe(second.defaultValue);
    expect(screen.getByText(second.description)).toBeTruthy();
    expect(resetButton().disabled).toBe(true);
    fireEvent.change(select(), { target: { value: first.id } });
    expect(area().value).toBe("自分のプロンプト");

    fireEvent.click(resetButton());
    expect(hasPromptOverride(first.id)).toBe(false);
    expect(area().value).toBe(first.defaultValue);
    expect(select().options[0].textContent).toBe(first.label);
  });

  it.each([
    ["only white space", " \n\t "],
    ["the default text", first.defaultValue],
  ])("saving %s removes the override and shows the default", (_, text) => {
    localStorage.setItem("tessivo_prompt_transcript_realtime", "古い上書き");
    render(<DebugTuningPanel onClose={() => {}} />);
    expect(area().value).toBe("古い上書き");
    fireEvent.change(area(), { target: { value: text } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(hasPromptOverride(first.id)).toBe(false);
    expect(area().value).toBe(first.defaultValue);
  });

  it("reads 保存済み for 1.6 s after each save", () => {
    vi.useFakeTimers();
    render(<DebugTuningPanel onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(screen.getByRole("button", { name: "保存済み" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1500));
    // A second save starts the 1.6 s again.
    fireEvent.click(screen.getByRole("button", { name: "保存済み" }));
    act(() => vi.advanceTimersByTime(1599));
    expect(screen.getByRole("button", { name: "保存済み" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("button", { name: "保存" })).toBeTruthy();
  });
});
