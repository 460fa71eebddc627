import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import NewBoardModal from "./NewBoardModal";

afterEach(cleanup);

describe("NewBoardModal", () => {
  it("offers the three kinds in order and selects the clicked one", () => {
    const onCreate = vi.fn();
    render(<NewBoardModal onCreate={onCreate} onClose={() => {}} />);
    expect(screen.getByText("新規作成")).toBeTruthy();
    const titles = screen.getAllByRole("button").map((b) => b.querySelector("b")?.textContent).filter(Boolean);
    expect(titles).toEqual(["グラフ", "議事録", "天体"]);
    expect(screen.getByText("話題が惑星・太陽系として広がる没入型ビュー。デモや探索的な対話に。")).toBeTruthy();
    fireEvent.click(screen.getByText("議事録"));
    expect(onCreate).toHaveBeenCalledWith("transcript");
  });

  it("cancels by the backdrop or ×, not by Escape or a click inside the card", () => {
    const onClose = vi.fn();
    const onCreate = vi.fn();
    const { container } = render(<NewBoardModal onCreate={onCreate} onClose={onClose} />);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(container.querySelector(".tvo-newboard-backdrop")!);
    fireEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onCreate).not.toHaveBeenCalled();
  });
});
