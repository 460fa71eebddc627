import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MascotDock, type MascotDockProps } from "./MascotDock";
import { ModelErrorNotice } from "./ModelErrorNotice";

const props: MascotDockProps = {
  isEmpty: false,
  isRecording: false,
  hasStartedRecording: false,
  isCelebrating: false,
  recordingPhase: "idle",
  interimText: "",
  announcement: null,
};

describe("MascotDock", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("shows an announcement for its duration and lets a newer one restart the timer", () => {
    const { rerender, container } = render(<MascotDock {...props} announcement={{ id: "a", text: "一つ目", durationMs: 1000 }} />);
    expect(screen.getByText("一つ目")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(800));
    rerender(<MascotDock {...props} announcement={{ id: "b", text: "二つ目", durationMs: 1000 }} />);
    act(() => void vi.advanceTimersByTime(800));
    expect(screen.getByText("二つ目")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(300));
    expect(container.querySelector(".tvo-dock-bubble")).toBeNull();
  });

  it("defaults to 4.5 s and sits centred at 140 px on an empty board", () => {
    const { container } = render(<MascotDock {...props} isEmpty announcement={{ id: "a", text: "やあ" } as never} />);
    expect(container.querySelector(".tvo-dock-centre svg")?.getAttribute("width")).toBe("140");
    act(() => void vi.advanceTimersByTime(4400));
    expect(screen.getByText("やあ")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(200));
    expect(screen.getByText("ぼく Tako。話したことを編んでいくよ")).toBeTruthy();
  });

  it("chatters every 6 s while recording and stops with the recording", () => {
    const rnd = vi.spyOn(Math, "random").mockReturnValue(0.5);
    const { rerender, container } = render(<MascotDock {...props} isRecording recordingPhase="listening" />);
    expect(container.querySelector(".sample-listening")).toBeTruthy();
    const first = container.querySelector(".tvo-dock-bubble")?.textContent;
    expect(first).toBeTruthy();
    act(() => void vi.advanceTimersByTime(6000));
    expect(container.querySelector(".tvo-dock-bubble")?.textContent).not.toBe(first);
    rerender(<MascotDock {...props} />);
    expect(container.querySelector(".tvo-dock-bubble")).toBeNull();
    rnd.mockRestore();
  });
});

describe("ModelErrorNotice", () => {
  afterEach(cleanup);
  it.each([
    ["Claude 401", true],
    ["API キーが無効です", true],
    ["batchScoreUtterances timeout after 45000ms", false],
  ])("%s offers the key settings: %s", (error, offers) => {
    render(<ModelErrorNotice error={error} onOpenSettings={() => {}} />);
    expect(screen.getByText("Tako: 整理がうまくいかなかった")).toBeTruthy();
    expect(!!screen.queryByText("API キーを確認")).toBe(offers);
  });
});
