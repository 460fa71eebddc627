import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RootDialogs } from "./RootDialogs";
import { useDialogs } from "./useDialogs";

afterEach(cleanup);

describe("the root's dialogs", () => {
  it("open, close and toggle each on its own", () => {
    const { result } = renderHook(() => useDialogs());
    act(() => result.current.open("palette"));
    act(() => result.current.toggle("shortcuts"));
    expect(result.current.shown).toEqual({ palette: true, tuning: false, settings: false, shortcuts: true, newBoard: false });
    act(() => result.current.toggle("shortcuts"));
    act(() => result.current.close("palette"));
    expect(Object.values(result.current.shown).some(Boolean)).toBe(false);
  });

  it("keep the speech notice while the settings dialog is toggled and drop it when it is closed", () => {
    const { result } = renderHook(() => useDialogs());
    act(() => result.current.openSettingsWith("音声認識モデルがありません"));
    expect(result.current).toMatchObject({ speechNotice: "音声認識モデルがありません", shown: { settings: true } });
    act(() => result.current.toggle("settings"));
    act(() => result.current.toggle("settings"));
    expect(result.current.speechNotice).toBe("音声認識モデルがありません");
    act(() => result.current.close("settings"));
    expect(result.current).toMatchObject({ speechNotice: undefined, shown: { settings: false } });
  });

  it("show the new-board dialog, create the kind picked in it and close it", async () => {
    const createBoard = vi.fn();
    function Harness() {
      const dialogs = useDialogs();
      return (
        <>
          <button type="button" onClick={() => dialogs.open("newBoard")}>
            新規
          </button>
          <RootDialogs dialogs={dialogs} commands={[]} onboardingShown={false} finishOnboarding={() => {}} createBoard={createBoard} />
        </>
      );
    }
    render(<Harness />);
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByText("新規"));
    fireEvent.click(await screen.findByText("議事録"));
    expect(createBoard).toHaveBeenCalledWith("transcript");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
