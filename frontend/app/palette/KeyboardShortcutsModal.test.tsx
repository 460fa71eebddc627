import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import KeyboardShortcutsModal from "./KeyboardShortcutsModal";

afterEach(cleanup);

describe("KeyboardShortcutsModal", () => {
  it("lists the four groups and closes by Escape, backdrop and ×", () => {
    const onClose = vi.fn();
    const { container } = render(<KeyboardShortcutsModal onClose={onClose} />);
    expect(screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual(["録音", "キャンバス", "ボード管理", "その他"]);
    expect(screen.getByText("デバッグパネルを開く（開発用）")).toBeTruthy();
    // Modifier shortcuts read as Linux users press them, one cap per key.
    const capsOf = (label: string) =>
      [...screen.getByText(label).parentElement!.querySelectorAll("kbd")].map((k) => k.textContent);
    expect(capsOf("コマンドパレットを開く")).toEqual(["Ctrl", "K"]);
    expect(capsOf("設定を開く")).toEqual(["Ctrl", ","]);
    expect(container.textContent).not.toMatch(/⌘/);
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    fireEvent.click(container.querySelector(".tvo-keys-backdrop")!);
    fireEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
