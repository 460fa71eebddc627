import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BoardMeta } from "../../model/types";
import { HomeView, type HomeViewProps } from "./HomeView";
import { relativeTime } from "./relativeTime";
import { clickBoard } from "./selection";

afterEach(cleanup);

const NOW = Date.parse("2026-12-15T12:00:00Z");
const board = (id: string, name: string, minutesAgo: number): BoardMeta => ({
  id,
  name,
  kind: "board",
  createdAt: NOW - 1e9,
  updatedAt: NOW - minutesAgo * 60000,
});

function setup(overrides: Partial<HomeViewProps> = {}) {
  const props: HomeViewProps = {
    boards: [board("a", "定例会議", 5), board("b", "設計レビュー", 90), board("c", "週次の振り返り", 60 * 30)],
    openTabIds: ["a"],
    vaultPath: "/vault",
    previews: {},
    isDev: false,
    boardPathOf: () => null,
    onOpen: vi.fn(),
    onNewBoard: vi.fn(),
    onCreate: vi.fn(),
    onRename: vi.fn(),
    onDuplicate: vi.fn(),
    onExport: vi.fn(),
    onDelete: vi.fn(),
    ...overrides,
  };
  const view = render(<HomeView {...props} />);
  return { props, view };
}
const names = () => Array.from(document.querySelectorAll("[data-board-item] .tvo-card-name")).map((e) => e.textContent);

describe("home view", () => {
  it.each([
    [0, "たった今"],
    [1, "1 分前"],
    [59, "59 分前"],
    [60 * 5, "5 時間前"],
    [60 * 24, "昨日"],
    [60 * 24 * 2, "2 日前"],
    [60 * 24 * 6, "6 日前"],
  ])("%i minutes ago reads %s", (m, text) => {
    expect(relativeTime(NOW - m * 60000, NOW)).toBe(text);
  });
  it("a week or more shows the date", () => {
    expect(relativeTime(Date.parse("2026-12-01T12:00:00"), Date.parse("2026-12-14T12:00:00"))).toMatch(/12月\s?1日/);
  });

  it("lists boards newest first and filters them by name; Escape in the field restores the list", () => {
    setup();
    expect(names()).toEqual(["定例会議", "設計レビュー", "週次の振り返り"]);
    const search = screen.getByPlaceholderText("ボードを検索...");
    fireEvent.change(search, { target: { value: "  レビュー " } });
    expect(names()).toEqual(["設計レビュー"]);
    fireEvent.change(search, { target: { value: "zzz" } });
    expect(screen.getByText('"zzz" に一致するボードはありません')).toBeTruthy();
    search.focus();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(names()).toHaveLength(3);
  });

  it("a plain click opens; with a selection it toggles instead, and Escape clears the selection", () => {
    const { props } = setup();
    const cards = () => document.querySelectorAll<HTMLElement>("[data-board-item]");
    fireEvent.click(cards()[0]);
    expect(props.onOpen).toHaveBeenCalledWith("a");
    fireEvent.click(cards()[1], { ctrlKey: true });
    expect(screen.getByText("1 件選択中")).toBeTruthy();
    fireEvent.click(cards()[2]);
    expect(screen.getByText("2 件選択中")).toBeTruthy();
    expect(props.onOpen).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByText(/件選択中/)).toBeNull();
    fireEvent.click(cards()[2]);
    expect(props.onOpen).toHaveBeenLastCalledWith("c");
  });

  it("shift-click selects a range from the anchor; without an anchor it opens", () => {
    const shown = ["a", "b", "c", "d"];
    const empty = { selected: new Set<string>(), anchor: null };
    expect(clickBoard(shown, 2, empty, { shift: true, meta: false })).toEqual({ kind: "open", id: "c" });
    const anchored = { selected: new Set(["b"]), anchor: 1 };
    const out = clickBoard(shown, 3, anchored, { shift: true, meta: false });
    expect(out.kind === "select" && [...out.selection.selected].sort()).toEqual(["b", "c", "d"]);
  });

  it("delete is disabled in the selection bar while every board is selected", () => {
    setup();
    const cards = document.querySelectorAll<HTMLElement>("[data-board-item]");
    cards.forEach((c) => fireEvent.click(c, { ctrlKey: true }));
    const bar = document.querySelector(".tvo-selection-bar") as HTMLElement;
    expect((within(bar).getByText("削除").closest("button") as HTMLButtonElement).disabled).toBe(true);
  });

  it("the context menu of the only board has delete disabled; rename commits a trimmed name", () => {
    const { props } = setup({ boards: [board("a", "定例会議", 5)] });
    fireEvent.contextMenu(document.querySelector("[data-board-item]")!, { clientX: 10, clientY: 10 });
    expect((screen.getByRole("menuitem", { name: "削除" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("menuitem", { name: "リネーム" }));
    const field = screen.getByLabelText("ボード名");
    fireEvent.change(field, { target: { value: "  新しい名前 " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(props.onRename).toHaveBeenCalledWith("a", "新しい名前");
  });

  it.each([
    [false, 2],
    [true, 3],
  ])("an empty vault shows the hero with its kind buttons (dev %s: %i) and no search", (isDev, count) => {
    const { props } = setup({ boards: [], isDev });
    expect(screen.queryByPlaceholderText("ボードを検索...")).toBeNull();
    const buttons = document.querySelectorAll(".tvo-hero-kind");
    expect(buttons).toHaveLength(count);
    fireEvent.click(buttons[1]);
    expect(props.onCreate).toHaveBeenCalledWith("transcript");
  });

  it("the view mode survives through local storage; other stored values mean grid", () => {
    localStorage.setItem("tessivo_home_view", "tiles");
    const { view } = setup();
    expect(document.querySelector(".tvo-board-grid")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("表示モード切り替え"));
    expect(localStorage.getItem("tessivo_home_view")).toBe("list");
    view.unmount();
    setup();
    expect(document.querySelector(".tvo-board-list")).toBeTruthy();
  });
});
