import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import CommandPalette from "./CommandPalette";
import { paletteCommands, type PaletteActions } from "./paletteCommands";

afterEach(cleanup);

function setup() {
  const actions = Object.fromEntries(
    ["openNewBoard", "toggleHome", "startRecording", "stopRecording", "exportJson", "exportPng", "loadSample", "resetBoard", "openSettings", "openShortcuts"].map(
      (k) => [k, vi.fn()],
    ),
  ) as unknown as Record<keyof PaletteActions, ReturnType<typeof vi.fn>>;
  const order: string[] = [];
  const onClose = vi.fn(() => order.push("close"));
  actions.toggleHome.mockImplementation(() => order.push("home"));
  render(<CommandPalette commands={paletteCommands(actions as unknown as PaletteActions)} onClose={onClose} />);
  const input = screen.getByRole("combobox") as HTMLInputElement;
  const options = () => screen.queryAllByRole("option").map((o) => o.textContent);
  const active = () => screen.getAllByRole("option").find((o) => o.getAttribute("aria-selected") === "true")?.querySelector(".tvo-palette-label")?.textContent;
  return { actions, onClose, order, input, options, active };
}

describe("CommandPalette", () => {
  it("shows every command grouped by first appearance, with the field focused", () => {
    const { input, options } = setup();
    expect(document.activeElement).toBe(input);
    expect(options()).toHaveLength(10);
    expect(screen.getAllByRole("group").map((g) => g.getAttribute("aria-label"))).toEqual(["ボード", "ナビゲーション", "録音", "アプリ"]);
  });

  it.each([
    // The five of the group, "ホームへ" by its description, and "キーボードショートカット" by its label.
    ["ボード", 7],
    ["png", 1],
    ["  ", 10],
    ["録音", 2],
  ])("query %j shows %i commands", (q, n) => {
    const { input, options } = setup();
    fireEvent.change(input, { target: { value: q } });
    expect(options()).toHaveLength(n);
  });

  it("says so when nothing matches", () => {
    const { input } = setup();
    fireEvent.change(input, { target: { value: "zzz" } });
    expect(screen.getByText("「zzz」に一致するコマンドが見つかりません")).toBeTruthy();
    fireEvent.keyDown(input, { key: "Enter" });
  });

  it("moves through the filtered list order, clamps at both ends and resets on typing", () => {
    const { input, active } = setup();
    expect(active()).toBe("新しいボードを作成");
    fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(active()).toBe("新しいボードを作成");
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(active()).toBe("ホームへ");
    for (let i = 0; i < 12; i++) fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(active()).toBe("キーボードショートカット");
    fireEvent.change(input, { target: { value: "ボ" } });
    expect(active()).toBe("新しいボードを作成");
  });

  it("closes before running the command on Enter; Escape and the backdrop only close", () => {
    const { input, order, actions, onClose } = setup();
    fireEvent.keyDown(input, { key: "ArrowDown" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(order).toEqual(["close", "home"]);
    fireEvent.keyDown(input, { key: "Escape" });
    fireEvent.click(document.querySelector(".tvo-palette-backdrop")!);
    expect(onClose).toHaveBeenCalledTimes(3);
    expect(actions.toggleHome).toHaveBeenCalledTimes(1);
  });

  it("runs a clicked command and activates a hovered one; × empties the field", () => {
    const { input, actions, active } = setup();
    fireEvent.mouseEnter(screen.getByText("設定を開く").closest("[role=option]")!);
    expect(active()).toBe("設定を開く");
    fireEvent.click(screen.getByText("サンプルを読み込む"));
    expect(actions.loadSample).toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "x" } });
    fireEvent.click(screen.getByRole("button", { name: "クリア" }));
    expect(input.value).toBe("");
  });
});
